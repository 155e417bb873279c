// The running streams of the simulated system: the framework keeps each alive while it runs, and the
// system can end them (the user stops sharing) with an error the delegate hears of.
#include <map>

#include "macsim/world.h"
#include "stream_impl.h"

namespace {

struct Registry {
  std::mutex mutex;
  std::map<uint64_t, std::shared_ptr<SCStream>> running;
  macsim::StreamFrameOverrides overrides;
  bool coordinatePattern = false;
};

Registry& registry() {
  static auto* r = new Registry;  // leaked: framework queues may still run during process exit
  return *r;
}

// Takes each running stream out of service; returns them for the caller to tell or drop outside the lock.
std::vector<std::shared_ptr<SCStream>> take_running() {
  std::vector<std::shared_ptr<SCStream>> taken;
  {
    std::lock_guard guard(registry().mutex);
    for (auto& [id, stream] : registry().running) taken.push_back(std::move(stream));
    registry().running.clear();
  }
  return taken;
}

}  // namespace

namespace macsim {
namespace {
std::shared_ptr<SCStream::Impl> impl_of(const std::shared_ptr<SCStream>& stream) { return SCStream::Impl::of(*stream); }
}  // namespace
}  // namespace macsim

namespace macsim {

void screen_streams_add_running(std::shared_ptr<SCStream> stream) {
  const uint64_t id = impl_of(stream)->id;
  std::lock_guard guard(registry().mutex);
  registry().running[id] = std::move(stream);
}

void screen_streams_remove(uint64_t id) {
  std::shared_ptr<SCStream> removed;
  std::lock_guard guard(registry().mutex);
  auto it = registry().running.find(id);
  if (it == registry().running.end()) return;
  removed = std::move(it->second);
  registry().running.erase(it);
  // `removed` is released after the lock (declared before the guard).
}

StreamFrameOverrides screen_streams_overrides() {
  std::lock_guard guard(registry().mutex);
  return registry().overrides;
}

bool screen_streams_coordinate_pattern() {
  std::lock_guard guard(registry().mutex);
  return registry().coordinatePattern;
}

std::vector<StreamInfo> ScreenStreams::list() const {
  std::vector<std::shared_ptr<SCStream>> streams;
  {
    std::lock_guard guard(registry().mutex);
    for (const auto& [id, stream] : registry().running) streams.push_back(stream);
  }
  std::vector<StreamInfo> out;
  for (const auto& stream : streams) {
    auto impl = impl_of(stream);
    std::lock_guard guard(impl->mutex);
    const auto& f = *impl->filter;
    out.push_back({impl->id, impl->state == SCStream::Impl::State::running, f.kind(),
                   f.kind() == SCContentFilter::Kind::window ? f.windowID() : f.displayID(), f.excludedProcessIDs(),
                   impl->configuration.width, impl->configuration.height,
                   frame_interval_seconds(impl->configuration), impl->framesDelivered, impl->framesDropped});
  }
  return out;
}

int ScreenStreams::stopAllWithError(long code) {
  auto streams = take_running();
  int stopped = 0;
  for (auto& stream : streams) {
    auto impl = impl_of(stream);
    {
      std::lock_guard guard(impl->mutex);
      // Its owner may have stopped it since it was taken: then there is nothing to report.
      if (impl->state != SCStream::Impl::State::running) continue;
      impl->stopLocked();
    }
    ++stopped;
    dispatch_async(dispatch_get_global_queue(QOS_CLASS_USER_INITIATED, 0), [stream, impl, code] {
      if (auto delegate = impl->delegate.lock())
        delegate->streamDidStopWithError(
            *stream, NSError(SCStreamErrorDomain, code, {{NSLocalizedDescriptionKey, "The stream was stopped"}}));
    });
  }
  return stopped;
}

void ScreenStreams::setFrameOverrides(StreamFrameOverrides overrides) {
  std::lock_guard guard(registry().mutex);
  registry().overrides = std::move(overrides);
}

void ScreenStreams::setCoordinatePattern(bool on) {
  std::lock_guard guard(registry().mutex);
  registry().coordinatePattern = on;
}

ScreenStreams& screen_streams() {
  static ScreenStreams streams;
  return streams;
}

namespace {

const bool g_reset_registered = world().addResetHook("screen streams", [] {
  auto streams = take_running();
  for (auto& stream : streams) {
    auto impl = impl_of(stream);
    std::lock_guard guard(impl->mutex);
    impl->stopLocked();
  }
  std::lock_guard guard(registry().mutex);
  registry().overrides = {};
  registry().coordinatePattern = false;
});

}  // namespace
}  // namespace macsim
