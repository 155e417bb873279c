// AVFoundation stand-in: still frames of movie files (QuickTime and MPEG-4, HEVC and H.264) through
// libavformat and libavcodec. The file is untrusted: only regular files are opened, the container
// is recognised by content (QuickTime/MPEG-4 family only), only HEVC and H.264 streams are decoded,
// and frame sizes beyond the ImageIO limits (imageio.h) are refused before decoding.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "macsim/coregraphics.h"
#include "macsim/coremedia.h"
#include "macsim/corefoundation_url.h"
#include "macsim/export.h"

// ---- assets ----
class MACSIM_API AVURLAsset {
 public:
  // Never nil: like the platform's, an asset is only a reference until something reads it.
  static std::shared_ptr<AVURLAsset> URLAssetWithURL(CFURLRef url, CFDictionaryRef options);
  CFURLRef URL() const { return url_.get(); }

  explicit AVURLAsset(macsim::CFRef<CFURLRef> url) : url_(std::move(url)) {}

 private:
  macsim::CFRef<CFURLRef> url_;
};

class MACSIM_API AVAssetImageGenerator {
 public:
  static std::shared_ptr<AVAssetImageGenerator> assetImageGeneratorWithAsset(std::shared_ptr<AVURLAsset> asset);

  void setAppliesPreferredTrackTransform(bool applies) { appliesTransform_ = applies; }
  // The frame is scaled to fit inside this size, keeping its aspect, never enlarged; zero: no limit.
  void setMaximumSize(CGSize size) { maximumSize_ = size; }
  void setRequestedTimeToleranceBefore(CMTime t) { toleranceBefore_ = t; }
  void setRequestedTimeToleranceAfter(CMTime t) { toleranceAfter_ = t; }

  // The frame displayed at `requestedTime`, or the first frame within the tolerances (+1), or NULL
  // with `error` (when given) saying why. Fault point "AVAssetImageGenerator.copyCGImageAtTime".
  CGImageRef copyCGImageAtTime(CMTime requestedTime, CMTime* actualTime, std::string* error) const;

  explicit AVAssetImageGenerator(std::shared_ptr<AVURLAsset> asset) : asset_(std::move(asset)) {}

 private:
  std::shared_ptr<AVURLAsset> asset_;
  bool appliesTransform_ = false;
  CGSize maximumSize_{0, 0};
  CMTime toleranceBefore_ = kCMTimePositiveInfinity;
  CMTime toleranceAfter_ = kCMTimePositiveInfinity;
};
