// The inside of an SCStream, shared by the ScreenCaptureKit sources only.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "macsim/screencapturekit.h"

struct SCStream::Impl : std::enable_shared_from_this<SCStream::Impl> {
  struct Output {
    std::weak_ptr<SCStreamOutput> output;
    const SCStreamOutput* identity;
    SCStreamOutputType type;
    dispatch_queue_t queue;  // retained
  };
  enum class State { idle, running, stopped };

  Impl();
  ~Impl();
  static std::shared_ptr<Impl> of(const SCStream& stream) { return stream.impl_; }

  const uint64_t id;
  std::weak_ptr<SCStream> owner;
  std::weak_ptr<SCStreamDelegate> delegate;
  dispatch_queue_t frameQueue;  // where frames are made

  mutable std::mutex mutex;
  std::shared_ptr<SCContentFilter> filter;
  SCStreamConfiguration configuration;
  std::vector<Output> outputs;
  State state = State::idle;
  dispatch_source_t timer = nullptr;
  uint64_t framesDelivered = 0;
  uint64_t framesDropped = 0;

  // Frames handed to output queues whose handlers have not returned yet.
  std::atomic<long> framesWaiting{0};

  // The last frame's pixel buffer and what it showed, reused until the content changes (frame queue only).
  CVPixelBufferRef cachedBuffer = nullptr;
  uint64_t cachedKey = 0;
  CGRect cachedContentRect{};
  double cachedScale = 1;

  // Under `mutex`: (re)arms the frame timer at the configuration's interval.
  void armTimerLocked();
  void cancelTimerLocked();
  // Under `mutex`: no more frames.
  void stopLocked();
  // Frame queue: makes one frame and hands it to the outputs.
  void produceFrame();
};

namespace macsim {

// The running streams (held strongly while they run) and the frame switches.
void screen_streams_add_running(std::shared_ptr<SCStream> stream);
void screen_streams_remove(uint64_t id);
StreamFrameOverrides screen_streams_overrides();
bool screen_streams_coordinate_pattern();
double frame_interval_seconds(const SCStreamConfiguration& configuration);

}  // namespace macsim
