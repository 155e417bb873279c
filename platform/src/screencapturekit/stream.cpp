// SCStream: start, stop and updates answered on the framework's queue; frames on a timer of the
// stream's own queue, handed to each output on the queue it was added with.
#include <algorithm>
#include <atomic>
#include <string>

#include "macsim/accessibility.h"
#include "macsim/faults.h"
#include "stream_impl.h"

namespace {

std::atomic<uint64_t> g_nextStreamId{1};

constexpr double kDisplayRefreshInterval = 1.0 / 60;
constexpr double kShortestFrameInterval = 1.0 / 120;

macsim::NSError stream_error(long code, const std::string& description) {
  return macsim::NSError(SCStreamErrorDomain, code, {{macsim::NSLocalizedDescriptionKey, description}});
}

dispatch_queue_t framework_queue() { return dispatch_get_global_queue(QOS_CLASS_USER_INITIATED, 0); }

// The error a status or null fault stands for; none when the call goes on.
std::optional<macsim::NSError> fault_error(const macsim::FaultHit& fault, const char* what) {
  if (fault.is_status()) return stream_error(fault.status(), std::string(what) + " failed");
  if (fault.is_null()) return stream_error(SCStreamErrorInternalError, std::string(what) + " failed");
  return std::nullopt;
}

}  // namespace

namespace macsim {

double frame_interval_seconds(const SCStreamConfiguration& configuration) {
  const double seconds = CMTimeGetSeconds(configuration.minimumFrameInterval);
  if (!(seconds > 0)) return kDisplayRefreshInterval;
  return std::max(seconds, kShortestFrameInterval);
}

}  // namespace macsim

SCStream::Impl::Impl() : id(g_nextStreamId++), frameQueue(dispatch_queue_create("SCStream.frames", DISPATCH_QUEUE_SERIAL)) {}

SCStream::Impl::~Impl() {
  if (timer) {
    dispatch_source_cancel(timer);
    dispatch_release(timer);
  }
  for (auto& o : outputs) dispatch_release(o.queue);
  if (cachedBuffer) CVPixelBufferRelease(cachedBuffer);
  dispatch_release(frameQueue);
}

void SCStream::Impl::armTimerLocked() {
  cancelTimerLocked();
  timer = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, frameQueue);
  const auto interval = static_cast<uint64_t>(macsim::frame_interval_seconds(configuration) * NSEC_PER_SEC);
  dispatch_source_set_timer(timer, dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(interval)), interval, 0);
  std::weak_ptr<Impl> weak = weak_from_this();
  dispatch_source_set_event_handler(timer, [weak] {
    if (auto self = weak.lock()) self->produceFrame();
  });
  dispatch_resume(timer);
}

void SCStream::Impl::cancelTimerLocked() {
  if (!timer) return;
  dispatch_source_cancel(timer);
  dispatch_release(timer);
  timer = nullptr;
}

void SCStream::Impl::stopLocked() {
  state = State::stopped;
  cancelTimerLocked();
}

std::shared_ptr<SCStream> SCStream::initWithFilter(std::shared_ptr<SCContentFilter> filter,
                                                   std::shared_ptr<SCStreamConfiguration> configuration,
                                                   std::weak_ptr<SCStreamDelegate> delegate) {
  if (macsim::fault_point("SCStream.init").is_null() || !filter || !configuration) return nullptr;
  auto impl = std::make_shared<Impl>();
  impl->filter = std::move(filter);
  impl->configuration = *configuration;
  impl->delegate = std::move(delegate);
  std::shared_ptr<SCStream> stream(new SCStream(impl));
  impl->owner = stream;
  return stream;
}

SCStream::~SCStream() {
  std::lock_guard guard(impl_->mutex);
  impl_->cancelTimerLocked();
}

bool SCStream::addStreamOutput(std::weak_ptr<SCStreamOutput> output, SCStreamOutputType type,
                               dispatch_queue_t sampleHandlerQueue, std::optional<macsim::NSError>* error) {
  auto fail = [&](macsim::NSError e) {
    if (error) *error = std::move(e);
    return false;
  };
  if (auto e = fault_error(macsim::fault_point("SCStream.addStreamOutput"), "Adding the stream output")) return fail(*e);
  auto strong = output.lock();
  if (!strong || !sampleHandlerQueue) return fail(stream_error(SCStreamErrorInvalidParameter, "Invalid stream output"));
  std::lock_guard guard(impl_->mutex);
  for (const auto& o : impl_->outputs)
    if (o.identity == strong.get() && o.type == type)
      return fail(stream_error(SCStreamErrorInvalidParameter, "Stream output already added"));
  dispatch_retain(sampleHandlerQueue);
  impl_->outputs.push_back({output, strong.get(), type, sampleHandlerQueue});
  return true;
}

void SCStream::startCaptureWithCompletionHandler(SCStreamCompletionHandler handler) {
  auto self = shared_from_this();
  dispatch_async(framework_queue(), [self, handler = std::move(handler)] {
    auto error = fault_error(macsim::fault_point("SCStream.startCapture"), "Starting the stream");
    Impl& impl = *self->impl_;
    if (!error) {
      std::lock_guard guard(impl.mutex);
      if (!macsim::permissions().screenRecording())
        error = stream_error(SCStreamErrorUserDeclined, "The user declined TCCs for application, window, display capture");
      else if (impl.state == Impl::State::running)
        error = stream_error(SCStreamErrorAttemptToStartStreamState, "The stream is already running");
      else if (impl.configuration.width < 2 || impl.configuration.height < 2)
        error = stream_error(SCStreamErrorInvalidParameter, "Invalid output size");
      else {
        impl.state = Impl::State::running;
        impl.armTimerLocked();
        // Joined under the stream's lock: a stop running beside this start on the framework's
        // concurrent queue must find the stream either not yet running or already registered.
        macsim::screen_streams_add_running(self);
      }
    }
    if (handler) handler(std::move(error));
  });
}

void SCStream::stopCaptureWithCompletionHandler(SCStreamCompletionHandler handler) {
  auto self = shared_from_this();
  dispatch_async(framework_queue(), [self, handler = std::move(handler)] {
    auto error = fault_error(macsim::fault_point("SCStream.stopCapture"), "Stopping the stream");
    Impl& impl = *self->impl_;
    if (!error) {
      std::lock_guard guard(impl.mutex);
      if (impl.state != Impl::State::running) {
        error = stream_error(SCStreamErrorAttemptToStopStreamState, "The stream is not running");
      } else {
        impl.stopLocked();
        // `self` holds the stream, so the registry's reference is not the last one here.
        macsim::screen_streams_remove(impl.id);
      }
    }
    if (handler) handler(std::move(error));
  });
}

void SCStream::updateConfiguration(std::shared_ptr<SCStreamConfiguration> configuration,
                                   SCStreamCompletionHandler handler) {
  auto self = shared_from_this();
  dispatch_async(framework_queue(), [self, configuration = std::move(configuration), handler = std::move(handler)] {
    auto error = fault_error(macsim::fault_point("SCStream.updateConfiguration"), "Updating the configuration");
    Impl& impl = *self->impl_;
    if (!error && (!configuration || configuration->width < 2 || configuration->height < 2))
      error = stream_error(SCStreamErrorInvalidParameter, "Invalid configuration");
    if (!error) {
      std::lock_guard guard(impl.mutex);
      impl.configuration = *configuration;
      if (impl.state == Impl::State::running) impl.armTimerLocked();
    }
    if (handler) handler(std::move(error));
  });
}

void SCStream::updateContentFilter(std::shared_ptr<SCContentFilter> filter, SCStreamCompletionHandler handler) {
  auto self = shared_from_this();
  dispatch_async(framework_queue(), [self, filter = std::move(filter), handler = std::move(handler)] {
    auto error = fault_error(macsim::fault_point("SCStream.updateContentFilter"), "Updating the content filter");
    if (!error && !filter) error = stream_error(SCStreamErrorInvalidParameter, "Invalid content filter");
    if (!error) {
      std::lock_guard guard(self->impl_->mutex);
      self->impl_->filter = filter;
    }
    if (handler) handler(std::move(error));
  });
}
