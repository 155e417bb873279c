// The two asynchronous sequences of the speech facade: results out of a transcriber and inputs
// into an analyzer. Both buffer without bound and block only their reader.
#include <condition_variable>
#include <deque>
#include <mutex>

#include "macsim/speech.h"

namespace macsim {

struct SpeechResultSequence::State {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<SpeechTranscriberResult> pending;
  bool ended = false;
  std::optional<NSError> failure;
};

std::shared_ptr<SpeechResultSequence::State> SpeechResultSequence::makeState() { return std::make_shared<State>(); }

std::optional<SpeechTranscriberResult> SpeechResultSequence::next() {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait(lock, [&] { return !state_->pending.empty() || state_->ended; });
  if (!state_->pending.empty()) {
    SpeechTranscriberResult result = std::move(state_->pending.front());
    state_->pending.pop_front();
    return result;
  }
  if (state_->failure) throw *state_->failure;
  return std::nullopt;
}

void SpeechResultSequence::yield(SpeechTranscriberResult result) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->ended) return;
    state_->pending.push_back(std::move(result));
  }
  state_->changed.notify_all();
}

void SpeechResultSequence::finish() {
  {
    std::lock_guard lock(state_->mutex);
    state_->ended = true;
  }
  state_->changed.notify_all();
}

void SpeechResultSequence::fail(NSError error) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->ended) return;
    state_->ended = true;
    state_->failure = std::move(error);
  }
  state_->changed.notify_all();
}

struct AnalyzerInputSequence::State {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<AnalyzerInput> pending;
  bool finished = false;
};

AnalyzerInputSequence::AnalyzerInputSequence() : state_(std::make_unique<State>()) {}
AnalyzerInputSequence::~AnalyzerInputSequence() = default;

void AnalyzerInputSequence::yield(AnalyzerInput input) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->finished) return;
    state_->pending.push_back(std::move(input));
  }
  state_->changed.notify_all();
}

void AnalyzerInputSequence::finish() {
  {
    std::lock_guard lock(state_->mutex);
    state_->finished = true;
  }
  state_->changed.notify_all();
}

std::optional<AnalyzerInput> AnalyzerInputSequence::next() {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait(lock, [&] { return !state_->pending.empty() || state_->finished; });
  if (state_->pending.empty()) return std::nullopt;
  AnalyzerInput input = std::move(state_->pending.front());
  state_->pending.pop_front();
  return input;
}

}  // namespace macsim
