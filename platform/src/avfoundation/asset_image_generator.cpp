// AVURLAsset and AVAssetImageGenerator over the movie frame reader.
#include <unistd.h>

#include "macsim/avfoundation.h"
#include "macsim/faults.h"
#include "macsim/foundation_files.h"
#include "movie_frame_reader.h"

std::shared_ptr<AVURLAsset> AVURLAsset::URLAssetWithURL(CFURLRef url, CFDictionaryRef) {
  return std::make_shared<AVURLAsset>(macsim::CFRef<CFURLRef>::retain(url));
}

std::shared_ptr<AVAssetImageGenerator> AVAssetImageGenerator::assetImageGeneratorWithAsset(
    std::shared_ptr<AVURLAsset> asset) {
  return asset ? std::make_shared<AVAssetImageGenerator>(std::move(asset)) : nullptr;
}

CGImageRef AVAssetImageGenerator::copyCGImageAtTime(CMTime requestedTime, CMTime* actualTime, std::string* error) const {
  std::string why;
  const auto fail = [&](std::string reason) -> CGImageRef {
    if (error) *error = std::move(reason);
    return nullptr;
  };
  if (macsim::fault_point("AVAssetImageGenerator.copyCGImageAtTime").is_null()) return fail("fault");
  if (!asset_->URL()) return fail("no URL");
  const auto path = macsim::CFRef<CFStringRef>::adopt(CFURLCopyFileSystemPath(asset_->URL(), kCFURLPOSIXPathStyle));
  if (!path) return fail("not a file URL");
  const int fd = macsim::open_regular_file(macsim::cf_string(path.get()));
  if (fd < 0) return fail("cannot open the file");
  const double at = CMTimeGetSeconds(requestedTime);
  macsim::avfoundation::FrameRequest request;
  request.fromSeconds = at - CMTimeGetSeconds(toleranceBefore_);
  request.toSeconds = at + CMTimeGetSeconds(toleranceAfter_);
  request.maxWidth = maximumSize_.width;
  request.maxHeight = maximumSize_.height;
  request.applyTransform = appliesTransform_;
  auto frame = macsim::avfoundation::read_movie_frame(fd, request, why);
  ::close(fd);
  if (!frame) return fail(why);
  if (actualTime) *actualTime = CMTimeMake(static_cast<CMTimeValue>(std::llround(frame->seconds * 600)), 600);
  return macsim::imageio::make_image(std::move(frame->raster));
}
