// What a capture session hands to JavaScript: one record per queued call, the handle of a
// JavaScript callback through which it is queued, and the ticket of a frame that the capture queue
// holds until JavaScript has copied it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "frame_geometry.h"
#include "macsim/ns_error.h"

class StreamDelegate;

// One frame in flight. The capture queue waits on it; JavaScript takes it, copies it and finishes
// it. A ticket whose call can no longer run (its environment ended first) is abandoned instead, so
// the capture queue's wait always ends and the planes are never read after it.
class FrameTicket {
 public:
  explicit FrameTicket(const FrameData& frame) : frame_(frame) {}

  // JavaScript thread: true when the frame may be read now; false once it was abandoned.
  bool take();
  // Ends the frame (idempotent): the capture queue's wait returns.
  void finish();
  // Capture queue: returns once the frame is finished, or abandoned because `abandon_if` became
  // true while JavaScript had not taken it.
  template <class Predicate>
  void wait(Predicate abandon_if);

  const FrameData& frame() const { return frame_; }

 private:
  enum class State { queued, taken, done, abandoned };
  const FrameData frame_;
  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::queued;
};

struct SessionCall {
  enum class Kind { start, stop, frame };
  SessionCall(Kind k, std::shared_ptr<StreamDelegate> s) : kind(k), session(std::move(s)) {}
  // A call that never ran still ends its frame.
  ~SessionCall() {
    if (ticket) ticket->finish();
  }
  SessionCall(const SessionCall&) = delete;
  SessionCall& operator=(const SessionCall&) = delete;

  Kind kind;
  std::shared_ptr<StreamDelegate> session;
  std::optional<macsim::NSError> error;  // stop
  std::shared_ptr<FrameTicket> ticket;   // frame
  std::shared_ptr<void> frame_state;     // frame: the JavaScript side's state, while it exists
};

// A JavaScript callback as a session reaches it (a thread-safe function in the addon, a recorder in
// native tests). Handles are copies of one callback: once any copy has released it, queueing fails
// without touching it, so a session never calls into a callback that its stream object released.
class SessionCallback {
 public:
  virtual ~SessionCallback() = default;
  // Queues the call without blocking. 0 when queued (the call is taken), else the failure status.
  virtual int queue(std::unique_ptr<SessionCall>& call) = 0;
  // Releases the callback (calls already queued still run). Later releases do nothing.
  virtual int release() = 0;
  // Released, or its environment has ended: nothing queued on it would run.
  virtual bool closed() const = 0;
};

template <class Predicate>
void FrameTicket::wait(Predicate abandon_if) {
  // Bounded slices: the environment's end is noticed even when no call will ever run again.
  constexpr auto kSlice = std::chrono::milliseconds(20);
  std::unique_lock lock(mutex_);
  for (;;) {
    if (state_ == State::done || state_ == State::abandoned) return;
    if (state_ == State::queued && abandon_if()) {
      state_ = State::abandoned;
      return;
    }
    changed_.wait_for(lock, kSlice);
  }
}
