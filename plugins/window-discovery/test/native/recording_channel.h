// An EventChannel that keeps what it is sent, for engine tests.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "event_channel.h"

namespace panescout {

template <class Event>
class RecordingChannel final : public EventChannel<Event> {
 public:
  bool Send(std::unique_ptr<Event> event) override {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    events_.push_back(*event);
    return true;
  }
  void Close() override {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  bool closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;
  bool closed_ = false;
};

}  // namespace panescout
