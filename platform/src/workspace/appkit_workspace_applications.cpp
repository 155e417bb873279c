// The applications area of the world: who runs, who is frontmost, and the activations asked of them.
// Launches, quits and activations are announced on the workspace's notification centre, as the
// platform does, with the application in the userInfo.
#include <algorithm>
#include <mutex>

#include "macsim/accessibility.h"
#include "macsim/appkit.h"
#include "macsim/appkit_workspace.h"
#include "macsim/world.h"

namespace macsim {
namespace {

void announce(const char* name, const RunningApplicationSpec& details) {
  NSNotification notification{name, NSWorkspace::sharedWorkspace(), {}};
  notification.userInfo[NSWorkspaceApplicationKey] = std::make_shared<NSRunningApplication>(details);
  NSWorkspaceNotificationCenter()->postNotification(std::move(notification));
}

}  // namespace

struct Applications::State {
  mutable std::mutex mutex;
  std::vector<RunningApplicationSpec> running;  // launch order
  pid_t frontmost = 0;
  std::vector<ActivationRecord> activations;

  std::vector<RunningApplicationSpec>::iterator findLocked(pid_t pid) {
    return std::find_if(running.begin(), running.end(), [pid](const auto& app) { return app.pid == pid; });
  }
};

Applications::Applications() : state_(new State) {}

Applications& applications() {
  // Leaked: workspace queries may run on other threads while the process exits.
  static Applications* instance = [] {
    auto* created = new Applications;
    world().addResetHook("applications", [created] { created->reset(); });
    return created;
  }();
  return *instance;
}

void Applications::add(const RunningApplicationSpec& details) {
  bool launched = false;
  {
    std::lock_guard lock(state_->mutex);
    auto it = state_->findLocked(details.pid);
    if (it != state_->running.end()) {
      *it = details;
    } else {
      state_->running.push_back(details);
      launched = true;
    }
  }
  if (!launched) return;
  // A running application answers accessibility calls on its application element.
  accessibility_tree().addApplication(details.pid);
  announce(NSWorkspaceDidLaunchApplicationNotification, details);
}

void Applications::remove(pid_t pid) {
  std::optional<RunningApplicationSpec> quit;
  {
    std::lock_guard lock(state_->mutex);
    auto it = state_->findLocked(pid);
    if (it != state_->running.end()) {
      quit = *it;
      state_->running.erase(it);
    }
    if (state_->frontmost == pid) state_->frontmost = 0;
  }
  if (!quit) return;
  ax_process_quit(pid);
  announce(NSWorkspaceDidTerminateApplicationNotification, *quit);
}

void Applications::setFrontmost(pid_t pid) {
  std::optional<RunningApplicationSpec> activated;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->frontmost == pid) return;
    state_->frontmost = pid;
    auto it = state_->findLocked(pid);
    if (it != state_->running.end()) activated = *it;
  }
  if (activated) announce(NSWorkspaceDidActivateApplicationNotification, *activated);
}

pid_t Applications::frontmost() const {
  std::lock_guard lock(state_->mutex);
  return state_->frontmost;
}

std::vector<RunningApplicationSpec> Applications::list() const {
  std::lock_guard lock(state_->mutex);
  return state_->running;
}

std::optional<RunningApplicationSpec> Applications::find(pid_t pid) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->findLocked(pid);
  if (it == state_->running.end()) return std::nullopt;
  return *it;
}

bool Applications::activate(pid_t pid, NSApplicationActivationOptions options) {
  std::optional<RunningApplicationSpec> activated;
  bool answer = false;
  {
    std::lock_guard lock(state_->mutex);
    auto it = state_->findLocked(pid);
    if (it != state_->running.end()) {
      auto scripted = it->activateAnswers.find(options);
      answer = scripted == it->activateAnswers.end() || scripted->second;
      if (answer && state_->frontmost != pid) {
        state_->frontmost = pid;
        activated = *it;
      }
    }
    state_->activations.push_back({pid, options, answer});
  }
  if (activated) announce(NSWorkspaceDidActivateApplicationNotification, *activated);
  return answer;
}

std::vector<ActivationRecord> Applications::activations() const {
  std::lock_guard lock(state_->mutex);
  return state_->activations;
}

void Applications::reset() {
  std::lock_guard lock(state_->mutex);
  state_->running.clear();
  state_->frontmost = 0;
  state_->activations.clear();
}

}  // namespace macsim
