#include "call_app_titles.h"

#include <unordered_map>

#include "ax_window.h"
#include "macsim/accessibility.h"
#include "macsim/appkit.h"
#include "macsim/appkit_workspace.h"
#include "macsim/autorelease.h"
#include "macsim/runloop.h"
#include "macsim/text_case.h"

namespace panescout {
namespace {

std::vector<std::string> g_watchedLowercaseNames;  // the watched names, lowercased once
std::unordered_map<pid_t, AXObserverRef> g_callAppObservers;
EventChannelPtr<CallAppTitleEvent> g_callAppTitleCb;
NSNotificationCenter::Observer g_appLaunchToken;
NSNotificationCenter::Observer g_appTerminateToken;

bool ContainsAny(const std::string& lowercaseText, const std::vector<std::string>& lowercaseNames) {
  for (const std::string& name : lowercaseNames) {
    // An empty name would occur in every text and so match every application.
    if (!name.empty() && lowercaseText.find(name) != std::string::npos) return true;
  }
  return false;
}

std::vector<std::string> Lowercased(const std::vector<std::string>& names) {
  std::vector<std::string> lowered;
  lowered.reserve(names.size());
  for (const std::string& name : names) lowered.push_back(macsim::text::lowercase(name));
  return lowered;
}

bool MatchesWatch(const NSRunningApplication& application) {
  return IsWatchedApp(application.localizedName()) || IsWatchedApp(application.bundleIdentifier());
}

void EndCallAppObserver(AXObserverRef observer) {
  CFRunLoopRemoveSource(CFRunLoopGetMain(), AXObserverGetRunLoopSource(observer), kCFRunLoopCommonModes);
  CFRelease(observer);
}

void EmitCallAppTitleChange(AXUIElementRef element, pid_t pid) {
  if (!g_callAppTitleCb) return;
  auto event = std::make_unique<CallAppTitleEvent>();
  event->pid = pid;
  event->title = AsString(CopyAttribute(element, kAXTitleAttribute).get()).value_or("");
  g_callAppTitleCb->Send(std::move(event));
}

void CallAppAXObsCallback(AXObserverRef, AXUIElementRef element, CFStringRef notification, void* refcon) {
  const pid_t pid = PidOf(refcon);
  const std::string name = macsim::cf_string(notification);
  if (name == "AXTitleChanged") {
    EmitCallAppTitleChange(element, pid);
  } else if (name == "AXWindowCreated") {
    auto it = g_callAppObservers.find(pid);
    if (it != g_callAppObservers.end())
      AXObserverAddNotification(it->second, element, kAXTitleChangedNotification, RefconOf(pid));
    EmitCallAppTitleChange(element, pid);
  }
}

void AttachCallAppObserver(pid_t pid) {
  if (g_callAppObservers.count(pid) || !AXIsProcessTrusted()) return;
  AXObserverRef observer = nullptr;
  if (AXObserverCreate(pid, CallAppAXObsCallback, &observer) != kAXErrorSuccess || !observer) return;
  CFRunLoopAddSource(CFRunLoopGetMain(), AXObserverGetRunLoopSource(observer), kCFRunLoopCommonModes);
  if (auto application = AXElementHandle::adopt(AXUIElementCreateApplication(pid))) {
    AXObserverAddNotification(observer, application.get(), kAXWindowCreatedNotification, RefconOf(pid));
    if (auto windows = CopyAttributeArray(application.get(), kAXWindowsAttribute, kMaxWindowsRead)) {
      for (CFIndex i = 0; i < CFArrayGetCount(windows.get()); ++i) {
        if (AXUIElementRef window = AsElement(CFArrayGetValueAtIndex(windows.get(), i)))
          AXObserverAddNotification(observer, window, kAXTitleChangedNotification, RefconOf(pid));
      }
    }
  }
  g_callAppObservers[pid] = observer;
}

std::shared_ptr<NSRunningApplication> ApplicationOf(const NSNotification& notification) {
  auto application = notification.userInfoValue<std::shared_ptr<NSRunningApplication>>(NSWorkspaceApplicationKey);
  return application ? *application : nullptr;
}

void OnAppLaunched(const NSNotification& notification) {
  auto application = ApplicationOf(notification);
  if (application && MatchesWatch(*application)) AttachCallAppObserver(application->processIdentifier());
}

void OnAppTerminated(const NSNotification& notification) {
  auto application = ApplicationOf(notification);
  if (!application) return;
  auto it = g_callAppObservers.find(application->processIdentifier());
  if (it == g_callAppObservers.end()) return;
  AXObserverRef observer = it->second;
  g_callAppObservers.erase(it);
  EndCallAppObserver(observer);
}

}  // namespace

bool IsWatchedApp(const std::optional<std::string>& text) {
  return text && ContainsAny(macsim::text::lowercase(*text), g_watchedLowercaseNames);
}

void StartCallAppWatch(const std::vector<std::string>& names, EventChannelPtr<CallAppTitleEvent> channel) {
  g_watchedLowercaseNames = Lowercased(names);
  g_callAppTitleCb = std::move(channel);
  macsim::AutoreleasePool pool;
  for (const auto& application : NSWorkspace::sharedWorkspace()->runningApplications())
    if (MatchesWatch(*application)) AttachCallAppObserver(application->processIdentifier());
  NSNotificationCenter* center = NSWorkspaceNotificationCenter();
  g_appLaunchToken = center->addObserverForName(NSWorkspaceDidLaunchApplicationNotification, nullptr,
                                                NSOperationQueue::mainQueue(), OnAppLaunched);
  g_appTerminateToken = center->addObserverForName(NSWorkspaceDidTerminateApplicationNotification, nullptr,
                                                   NSOperationQueue::mainQueue(), OnAppTerminated);
}

void StopWatchingCallAppTitlesImpl() {
  {
    macsim::AutoreleasePool pool;
    for (NSNotificationCenter::Observer* token : {&g_appLaunchToken, &g_appTerminateToken}) {
      if (!*token) continue;
      NSWorkspaceNotificationCenter()->removeObserver(*token);
      token->reset();
    }
  }
  auto observers = std::move(g_callAppObservers);
  g_callAppObservers.clear();
  for (const auto& [pid, observer] : observers) EndCallAppObserver(observer);
  g_watchedLowercaseNames.clear();
  if (g_callAppTitleCb) {
    g_callAppTitleCb->Close();
    g_callAppTitleCb.reset();
  }
}

std::vector<CallAppWindowTitle> ListCallAppWindowTitles(const std::vector<std::string>& names) {
  std::vector<CallAppWindowTitle> result;
  if (!AXIsProcessTrusted()) return result;
  const std::vector<std::string> given = Lowercased(names);
  macsim::AutoreleasePool pool;
  for (const auto& application : NSWorkspace::sharedWorkspace()->runningApplications()) {
    const bool taken = MatchesWatch(*application) ||
                       ContainsAny(macsim::text::lowercase(application->localizedName().value_or("")), given) ||
                       ContainsAny(macsim::text::lowercase(application->bundleIdentifier().value_or("")), given);
    if (!taken) continue;
    const pid_t pid = application->processIdentifier();
    const std::string appName = application->localizedName().value_or("");
    auto element = AXElementHandle::adopt(AXUIElementCreateApplication(pid));
    if (!element) continue;
    auto windows = CopyAttributeArray(element.get(), kAXWindowsAttribute, kMaxWindowsRead);
    if (!windows) continue;
    for (CFIndex i = 0; i < CFArrayGetCount(windows.get()); ++i) {
      AXUIElementRef window = AsElement(CFArrayGetValueAtIndex(windows.get(), i));
      if (!window) continue;
      if (auto title = AsString(CopyAttribute(window, kAXTitleAttribute).get()))
        result.push_back({appName, *title, pid});
    }
  }
  return result;
}

bool IsCallAppObserved(pid_t pid) { return g_callAppObservers.count(pid) != 0; }
size_t CallAppObserverCount() { return g_callAppObservers.size(); }
bool CallAppWatchRunning() { return static_cast<bool>(g_appLaunchToken); }

}  // namespace panescout
