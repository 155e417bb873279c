#include "macsim/faults.h"

#include <condition_variable>
#include <map>
#include <mutex>

#include "macsim/exception.h"

namespace macsim {

Fault Fault::status(int32_t status) {
  Fault fault(Kind::status);
  fault.status_ = status;
  return fault;
}

Fault Fault::raise(std::string name, std::string reason) {
  Fault fault(Kind::raise);
  fault.exceptionName_ = std::move(name);
  fault.exceptionReason_ = std::move(reason);
  return fault;
}

Fault Fault::times(int count) const {
  Fault copy = *this;
  copy.times_ = count;
  return copy;
}

struct FaultRegistry::State {
  struct Point {
    std::optional<Fault> fault;
    uint64_t calls = 0;
    int held = 0;
    // Held calls wait for this to move on; bumping it lets every current holder go.
    uint64_t releases = 0;
  };

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::map<std::string, Point, std::less<>> points;

  Point& point(std::string_view name) {
    auto it = points.find(name);
    if (it == points.end()) it = points.emplace(std::string(name), Point{}).first;
    return it->second;
  }
};

FaultRegistry::FaultRegistry() : state_(new State) {}

FaultRegistry& faults() {
  static auto* registry = new FaultRegistry;  // leaked: facade calls may run during static destruction
  return *registry;
}

void FaultRegistry::set(std::string_view name, Fault fault) {
  std::lock_guard lock(state_->mutex);
  state_->point(name).fault = std::move(fault);
}

void FaultRegistry::clear(std::string_view name) {
  std::lock_guard lock(state_->mutex);
  auto& point = state_->point(name);
  point.fault.reset();
  ++point.releases;
  state_->changed.notify_all();
}

void FaultRegistry::clearAll() {
  std::lock_guard lock(state_->mutex);
  for (auto& [name, point] : state_->points) {
    point.fault.reset();
    point.calls = 0;
    ++point.releases;
  }
  state_->changed.notify_all();
}

void FaultRegistry::release(std::string_view name) {
  std::lock_guard lock(state_->mutex);
  auto& point = state_->point(name);
  if (point.fault && point.fault->kind() == Fault::Kind::hold) point.fault.reset();
  ++point.releases;
  state_->changed.notify_all();
}

uint64_t FaultRegistry::count(std::string_view name) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->points.find(name);
  return it == state_->points.end() ? 0 : it->second.calls;
}

int FaultRegistry::held(std::string_view name) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->points.find(name);
  return it == state_->points.end() ? 0 : it->second.held;
}

bool FaultRegistry::waitHeld(std::string_view name, int calls, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, timeout, [&] {
    auto it = state_->points.find(name);
    return it != state_->points.end() && it->second.held >= calls;
  });
}

FaultHit FaultRegistry::hit(std::string_view name) {
  std::unique_lock lock(state_->mutex);
  auto& point = state_->point(name);
  ++point.calls;
  if (!point.fault) return {};
  const Fault fault = *point.fault;
  if (auto left = fault.remaining()) {
    if (*left <= 1) {
      point.fault.reset();
    } else {
      point.fault = fault.times(*left - 1);
    }
  }
  switch (fault.kind()) {
    case Fault::Kind::raise:
      lock.unlock();
      throw NSException(fault.exceptionName(), fault.exceptionReason());
    case Fault::Kind::hold: {
      const uint64_t entered = point.releases;
      ++point.held;
      state_->changed.notify_all();
      state_->changed.wait(lock, [&] { return point.releases != entered; });
      --point.held;
      state_->changed.notify_all();
      return {};
    }
    case Fault::Kind::null:
    case Fault::Kind::status:
      return FaultHit(fault.kind(), fault.statusCode());
    case Fault::Kind::none:
      break;
  }
  return {};
}

FaultHit fault_point(std::string_view name) { return faults().hit(name); }

}  // namespace macsim
