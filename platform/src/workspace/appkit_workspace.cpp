#include "macsim/appkit_workspace.h"
#include "macsim/faults.h"

using macsim::applications;

NSRunningApplication::NSRunningApplication(macsim::RunningApplicationSpec details) : spec_(std::move(details)) {}

std::shared_ptr<NSRunningApplication> NSRunningApplication::runningApplicationWithProcessIdentifier(pid_t pid) {
  auto details = applications().find(pid);
  if (!details) return nullptr;
  return std::make_shared<NSRunningApplication>(std::move(*details));
}

bool NSRunningApplication::isTerminated() const { return !applications().find(spec_.pid).has_value(); }

bool NSRunningApplication::isActive() const { return applications().frontmost() == spec_.pid && !isTerminated(); }

bool NSRunningApplication::activateWithOptions(NSApplicationActivationOptions options) const {
  return applications().activate(spec_.pid, options);
}

NSWorkspace* NSWorkspace::sharedWorkspace() {
  static auto* shared = new NSWorkspace;
  return shared;
}

std::vector<std::shared_ptr<NSRunningApplication>> NSWorkspace::runningApplications() const {
  macsim::fault_point("NSWorkspace.runningApplications");
  std::vector<std::shared_ptr<NSRunningApplication>> result;
  for (auto& details : applications().list()) result.push_back(std::make_shared<NSRunningApplication>(std::move(details)));
  return result;
}

std::shared_ptr<NSRunningApplication> NSWorkspace::frontmostApplication() const {
  const pid_t pid = applications().frontmost();
  return pid == 0 ? nullptr : NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
}
