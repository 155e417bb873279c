#include "session_calls.h"

bool FrameTicket::take() {
  std::lock_guard guard(mutex_);
  if (state_ != State::queued) return false;
  state_ = State::taken;
  return true;
}

void FrameTicket::finish() {
  std::lock_guard guard(mutex_);
  if (state_ == State::done || state_ == State::abandoned) return;
  state_ = State::done;
  changed_.notify_all();
}
