#include "stream_delegate.h"

#include <cstdio>

#include "glassline_state.h"
#include "macsim/log.h"
#include "macsim/process_info.h"

namespace {

constexpr const char* kCaptureQueueLabel = "glassline.frameQueue";
constexpr NSOperatingSystemVersion kPickerSystem = {14, 0, 0};

std::string description_of(const macsim::NSError& error) { return error.localizedDescription().value_or(""); }

// Releases a handle unless its environment has ended (Node-API has ended its functions itself then).
int release_handle(std::unique_ptr<SessionCallback>& handle) {
  auto taken = std::move(handle);
  if (!taken || taken->closed()) return 0;
  return taken->release();
}

}  // namespace

macsim::NSError glassline_error(long code, const std::string& description) {
  return macsim::NSError(kGlasslineErrorDomain, code, {{macsim::NSLocalizedDescriptionKey, description}});
}

StreamDelegate::StreamDelegate(DelegateOptions options)
    : opts_(std::move(options)), queue_(dispatch_queue_create(kCaptureQueueLabel, DISPATCH_QUEUE_SERIAL)) {}

std::shared_ptr<StreamDelegate> StreamDelegate::initWithOptions(DelegateOptions options) {
  std::shared_ptr<StreamDelegate> self(new StreamDelegate(std::move(options)));
  self->keepAlive_ = self;
  const uint32_t windowId = self->opts_.window_id;
  const uint32_t displayId = self->opts_.display_id;
  if (windowId != 0) {
    SCShareableContent::getShareableContentExcludingDesktopWindows(
        false, false, [self](auto content, auto error) { self->windowCompletion(std::move(content), std::move(error)); });
  } else if (displayId != 0) {
    SCShareableContent::getShareableContentExcludingDesktopWindows(
        false, false, [self](auto content, auto error) { self->displayCompletion(std::move(content), std::move(error)); });
  } else {
    self->onStop(glassline_error(kErrorNoTarget, "no windowId or displayId given"));
  }
  return self;
}

StreamDelegate::~StreamDelegate() {
  stopped_ = true;
  // A stream still running here was never stopped (the session ended on an error report): stop it,
  // or the framework would keep rendering frames for nobody.
  if (scstream_) scstream_->stopCaptureWithCompletionHandler(nullptr);
  const auto stats = globalBufferPool.getStats();
  fprintf(stderr, "Buffer pool stats: allocated=%zu, reused=%zu, pooled=%zu\n", stats.at("totalAllocated"),
          stats.at("totalReused"), stats.at("totalPooled"));
  dispatch_release(queue_);
}

StreamCaptureSize StreamDelegate::setNativeSize(int32_t width, int32_t height) {
  nativeWidth_ = width;
  nativeHeight_ = height;
  const auto size = stream_capture_size(width, height, opts_.width, opts_.height);
  captureWidth_ = size.width;
  captureHeight_ = size.height;
  return size;
}

void StreamDelegate::windowCompletion(std::shared_ptr<SCShareableContent> content,
                                      std::optional<macsim::NSError> error) {
  if (error) return onStop(std::move(error));
  if (!content) return onStop(glassline_error(kErrorSession, "Failed to get shareable content"));
  const SCWindowInfo* window = nullptr;
  for (const auto& w : content->windows)
    if (w.windowID == opts_.window_id) {
      window = &w;
      break;
    }
  if (!window) return onStop(glassline_error(kErrorWindowNotFound, "windowId not found"));
  const int32_t width = round_to_int32(window->frame.size.width);
  const int32_t height = round_to_int32(window->frame.size.height);
  const auto size = setNativeSize(width, height);
  fprintf(stdout, "Native capture: Window frame = %dx%d (native), using capture dimensions = %dx%d (max: %dx%d)\n",
          width, height, size.width, size.height, opts_.width, opts_.height);
  fflush(stdout);
  auto filter = SCContentFilter::initWithDesktopIndependentWindow(*window);
  if (!filter) return onStop(glassline_error(kErrorSession, "Failed to create content filter"));
  dispatch_async(queue_, [self = shared_from_this(), filter] { self->startStep(filter); });
}

void StreamDelegate::displayCompletion(std::shared_ptr<SCShareableContent> content,
                                       std::optional<macsim::NSError> error) {
  if (error) return onStop(std::move(error));
  if (!content) return onStop(glassline_error(kErrorSession, "Failed to get shareable content"));
  const SCDisplayInfo* display = nullptr;
  for (const auto& d : content->displays)
    if (d.displayID == opts_.display_id) {
      display = &d;
      break;
    }
  if (!display) return onStop(glassline_error(kErrorDisplayNotFound, "displayId not found"));
  setNativeSize(display->width, display->height);
  dispatch_async(queue_, [self = shared_from_this(), content, target = *display] {
    std::vector<SCRunningApplication> excluded;
    if (self->opts_.exclude_pid > 0)
      for (const auto& app : content->applications)
        if (app.processID == self->opts_.exclude_pid) excluded.push_back(app);
    auto filter = excluded.empty() ? SCContentFilter::initWithDisplayExcludingWindows(target, {})
                                   : SCContentFilter::initWithDisplayExcludingApplications(target, excluded, {});
    if (!filter) return self->onStop(glassline_error(kErrorSession, "Failed to create content filter"));
    self->startStep(filter);
  });
}

void StreamDelegate::startStep(std::shared_ptr<SCContentFilter> filter) {
  // A native size below one point gives no capture size: the framework is not asked for a 0 x 0 stream.
  if (captureWidth_ < 2 || captureHeight_ < 2) return onStop(glassline_error(kErrorSession, "Invalid capture size"));
  auto cfg = SCStreamConfiguration::init();
  if (!cfg) return onStop(glassline_error(kErrorSession, "Failed to create stream configuration"));
  cfg->scalesToFit = false;
  cfg->showsCursor = true;
  cfg->pixelFormat = kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange;
  cfg->colorSpaceName = kCGColorSpaceSRGB;
  cfg->width = static_cast<size_t>(captureWidth_.load());
  cfg->height = static_cast<size_t>(captureHeight_.load());
  // A rate of 0 or below has no interval: bounded like setFrameRate's range.
  cfg->minimumFrameInterval = CMTimeMake(1, bounded_frame_rate(opts_.frame_rate));
  cfg_ = cfg;

  auto stream = SCStream::initWithFilter(filter, cfg, weak_from_this());
  if (!stream) return onStop(glassline_error(kErrorSession, "Failed to create stream"));
  std::optional<macsim::NSError> error;
  if (!stream->addStreamOutput(weak_from_this(), SCStreamOutputTypeScreen, queue_, &error))
    return onStop(error ? std::move(error) : glassline_error(kErrorSession, "Failed to add stream output"));
  stream->startCaptureWithCompletionHandler([self = shared_from_this(), stream](std::optional<macsim::NSError> e) {
    if (e)
      self->onStop(std::move(e));
    else
      self->onStart(stream);
  });
}

void StreamDelegate::onStart(std::shared_ptr<SCStream> stream) {
  fprintf(stderr, "NATIVE_STREAM_START: Stream started successfully\n");
  dispatch_async(queue_, [self = shared_from_this(), stream] {
    if (self->stopped_) {
      stream->stopCaptureWithCompletionHandler(nullptr);
      return;
    }
    if (global_shutdown_flag) {
      fprintf(stderr, "Warning: Skipping onStart callback during global shutdown\n");
      stream->stopCaptureWithCompletionHandler(nullptr);
      return;
    }
    self->scstream_ = stream;
    if (!self->opts_.on_start) {
      fprintf(stderr, "Warning: onStart ThreadSafeFunction is invalid\n");
      return;
    }
    if (self->opts_.on_start->closed()) return;  // its environment has ended
    auto call = std::make_unique<SessionCall>(SessionCall::Kind::start, self);
    const int status = self->opts_.on_start->queue(call);
    if (status != 0) fprintf(stderr, "Warning: onStart.BlockingCall returned %d\n", status);
  });
}

bool StreamDelegate::startCallAllowed() const {
  if (stopped_) return false;
  if (global_shutdown_flag) {
    fprintf(stderr, "Warning: Skipping onStart callback during global shutdown\n");
    return false;
  }
  return true;
}

void StreamDelegate::reportCallbackException(const char* callback, const std::string& message,
                                             const std::string& stack) {
  fprintf(stdout, "glassline JS exception in %s: %s\n%s\n", callback, message.c_str(), stack.c_str());
  fflush(stdout);
  onStop(glassline_error(kErrorSession, message));
}

void StreamDelegate::stop() {
  fprintf(stderr, "NATIVE_STREAM_STOP: stop method called\n");
  bool expected = false;
  if (!stopInProgress_.compare_exchange_strong(expected, true)) {
    fprintf(stderr, "Warning: stop called while already in progress, ignoring\n");
    return;
  }
  dispatch_async(queue_, [self = shared_from_this()] {
    fprintf(stderr, "Executing stop on queue\n");
    self->stopped_ = true;
    auto stream = std::move(self->scstream_);
    if (stream) {
      fprintf(stderr, "Stopping active stream\n");
      stream->stopCaptureWithCompletionHandler([self](std::optional<macsim::NSError> error) {
        if (error)
          fprintf(stderr, "Stream stop completed with error: %s (code: %ld)\n", description_of(*error).c_str(),
                  error->code());
        else
          fprintf(stderr, "Stream stop completed successfully\n");
        self->stopInProgress_ = false;
        self->onStop(std::move(error));
      });
    } else {
      fprintf(stderr, "No active stream, calling onStop directly\n");
      self->stopInProgress_ = false;
      self->onStop(std::nullopt);
    }
  });
}

void StreamDelegate::onStop(std::optional<macsim::NSError> error) {
  if (error)
    fprintf(stderr, "NATIVE_STREAM_STOPPED: Stream stopped with error: %s (code: %ld)\n", description_of(*error).c_str(),
            error->code());
  else
    fprintf(stderr, "NATIVE_STREAM_STOPPED: Stream stopped normally (no error)\n");
  bool expected = false;
  if (!onStopInProgress_.compare_exchange_strong(expected, true)) {
    fprintf(stderr, "Warning: onStop called while already in progress, ignoring\n");
    return;
  }
  dispatch_async(queue_, [self = shared_from_this(), error = std::move(error)]() mutable {
    self->stopStep(std::move(error));
  });
}

void StreamDelegate::stopStep(std::optional<macsim::NSError> error) {
  stopped_ = true;
  if (error)
    fprintf(stderr, "onStop called with error: %s (code: %ld)\n", description_of(*error).c_str(), error->code());
  else
    fprintf(stderr, "onStop called with no error\n");
  std::unique_ptr<SessionCallback> onStopHandle, onFrameHandle, onStartHandle;
  {
    std::lock_guard guard(stream_count_mutex);
    onStopHandle = std::move(opts_.on_stop);
    onFrameHandle = std::move(opts_.on_frame);
    onStartHandle = std::move(opts_.on_start);
  }
  // A handle whose environment has ended takes nothing and needs no release.
  if (!onStopHandle || !onStopHandle->closed()) {
    if (!onStopHandle || global_shutdown_flag) {
      fprintf(stderr, global_shutdown_flag ? "Warning: Skipping onStop callback during global shutdown\n"
                                           : "Warning: onStop ThreadSafeFunction is null\n");
    } else {
      fprintf(stderr, "Calling onStop callback with error handling...\n");
      auto call = std::make_unique<SessionCall>(SessionCall::Kind::stop, shared_from_this());
      call->error = error;
      const int status = onStopHandle->queue(call);
      if (status != 0)
        fprintf(stderr, "Warning: onStop.NonBlockingCall returned %d\n", status);
      else
        fprintf(stderr, "onStop callback queued successfully\n");
    }
  }
  if (const int status = release_handle(onFrameHandle); status != 0)
    fprintf(stderr, "Warning: on_frame Release in onStop returned %d\n", status);
  // The session has ended: nothing more is queued on onStart or onStop (the queued onStop still runs).
  release_handle(onStopHandle);
  release_handle(onStartHandle);
  if (NSProcessInfo::processInfo().isOperatingSystemAtLeastVersion(kPickerSystem)) {
    auto& picker = SCContentSharingPicker::sharedPicker();
    picker.removeObserver(this);
    std::lock_guard guard(stream_count_mutex);
    if (pickerStreamCount > 0) --pickerStreamCount;
    picker.setMaximumStreamCount(pickerStreamCount);
    picker.setActive(pickerStreamCount > 0);
  }
  onStopInProgress_ = false;
  fprintf(stderr, "onStop completed\n");
  keepAlive_.reset();
}

void StreamDelegate::setFrameRate(int32_t frameRate) {
  dispatch_async(queue_, [self = shared_from_this(), frameRate] {
    if (!self->scstream_ || self->stopped_) return;
    self->opts_.frame_rate = frameRate;
    if (!self->cfg_) return;
    // A copy: the framework reads the configuration on its own queue.
    auto updated = std::make_shared<SCStreamConfiguration>(*self->cfg_);
    updated->minimumFrameInterval = CMTimeMake(1, bounded_frame_rate(frameRate));
    self->cfg_ = updated;
    self->scstream_->updateConfiguration(updated, [](std::optional<macsim::NSError> error) {
      if (error) NSLog("Failed to update frame rate: %s", error->description().c_str());
    });
  });
}

void StreamDelegate::contentSharingPickerDidUpdateWithFilter(SCContentSharingPicker&,
                                                             std::shared_ptr<SCContentFilter> filter,
                                                             std::shared_ptr<SCStream> stream) {
  dispatch_async(queue_, [self = shared_from_this(), filter, stream] {
    if (stream && stream == self->scstream_) stream->updateContentFilter(filter, nullptr);
  });
}

void StreamDelegate::contentSharingPickerDidCancelForStream(SCContentSharingPicker&, std::shared_ptr<SCStream>) {
  onStop(glassline_error(kErrorPickerCanceled, "Picker canceled"));
}

void StreamDelegate::contentSharingPickerStartDidFailWithError(const macsim::NSError& error) { onStop(error); }
