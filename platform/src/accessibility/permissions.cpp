#include <mutex>

#include "macsim/accessibility.h"
#include "macsim/world.h"

namespace macsim {

struct Permissions::State {
  mutable std::mutex mutex;
  bool accessibility = false;
  bool screenRecording = false;
  int accessibilityPrompts = 0;
  int accessibilitySilentChecks = 0;
  int screenRecordingRequests = 0;
};

Permissions::Permissions() : state_(new State) {}

Permissions& permissions() {
  // Leaked: trust checks may run on other threads while the process exits.
  static Permissions* instance = [] {
    auto* created = new Permissions;
    world().addResetHook("permissions", [created] { created->reset(); });
    return created;
  }();
  return *instance;
}

bool Permissions::accessibility() const {
  std::lock_guard lock(state_->mutex);
  return state_->accessibility;
}

void Permissions::setAccessibility(bool granted) {
  std::lock_guard lock(state_->mutex);
  state_->accessibility = granted;
}

bool Permissions::screenRecording() const {
  std::lock_guard lock(state_->mutex);
  return state_->screenRecording;
}

void Permissions::setScreenRecording(bool granted) {
  std::lock_guard lock(state_->mutex);
  state_->screenRecording = granted;
}

int Permissions::accessibilityPrompts() const {
  std::lock_guard lock(state_->mutex);
  return state_->accessibilityPrompts;
}

int Permissions::accessibilitySilentChecks() const {
  std::lock_guard lock(state_->mutex);
  return state_->accessibilitySilentChecks;
}

bool Permissions::checkAccessibilityTrust(bool prompt) {
  std::lock_guard lock(state_->mutex);
  ++(prompt ? state_->accessibilityPrompts : state_->accessibilitySilentChecks);
  return state_->accessibility;
}

int Permissions::screenRecordingRequests() const {
  std::lock_guard lock(state_->mutex);
  return state_->screenRecordingRequests;
}

void Permissions::recordScreenRecordingRequest() {
  std::lock_guard lock(state_->mutex);
  ++state_->screenRecordingRequests;
}

void Permissions::reset() {
  std::lock_guard lock(state_->mutex);
  state_->accessibility = false;
  state_->screenRecording = false;
  state_->accessibilityPrompts = 0;
  state_->accessibilitySilentChecks = 0;
  state_->screenRecordingRequests = 0;
}

}  // namespace macsim
