// Where an emitter's events go: the binding's thread-safe JavaScript callback, or a recorder in
// tests. Sending never blocks and may come from any thread.
#pragma once

#include <memory>

namespace panescout {

template <class Event>
class EventChannel {
 public:
  virtual ~EventChannel() = default;
  // Queues the event for delivery; false when the channel is closing and the event was dropped.
  virtual bool Send(std::unique_ptr<Event> event) = 0;
  // Closes the channel at once: events still queued are dropped. Called at most once by the owner.
  virtual void Close() = 0;
};

template <class Event>
using EventChannelPtr = std::shared_ptr<EventChannel<Event>>;

}  // namespace panescout
