#include "ax_events.h"

#include <unordered_map>

#include "ax_window.h"
#include "macsim/accessibility.h"
#include "macsim/appkit.h"
#include "macsim/appkit_workspace.h"
#include "macsim/autorelease.h"
#include "macsim/runloop.h"
#include "window_queries.h"

namespace panescout {
namespace {

struct ObserverEntry {
  AXObserverRef observer;
  CFRunLoopMode mode;  // of its source on the main run loop
};

std::unordered_map<pid_t, ObserverEntry> g_pidToObserver;
EventChannelPtr<AxEvent> g_axEventCb;
NSNotificationCenter::Observer g_nswsObserverToken;
pid_t g_currentObservedPid = 0;
CGWindowID g_focusedWindowId = 0;
void (*g_observerEndedHook)() = nullptr;

CGRect FrameOf(AXUIElementRef element) {
  CGRect frame{};
  if (CFHandle value = CopyAttribute(element, kAXFrameAttribute)) AXValueToCGRect(value.get(), frame);
  return frame;
}

void EndObserver(const ObserverEntry& entry) {
  CFRunLoopRemoveSource(CFRunLoopGetMain(), AXObserverGetRunLoopSource(entry.observer), entry.mode);
  CFRelease(entry.observer);
}

void EndObserverOf(pid_t pid) {
  auto it = g_pidToObserver.find(pid);
  if (it == g_pidToObserver.end()) return;
  const ObserverEntry entry = it->second;
  g_pidToObserver.erase(it);
  EndObserver(entry);
}

// The application element answers nothing once its process has quit; without the permission it
// cannot be told, and the observer stays.
bool ApplicationIsGone(pid_t pid) {
  macsim::CFRef<AXUIElementRef> application = macsim::CFRef<AXUIElementRef>::adopt(AXUIElementCreateApplication(pid));
  if (!application) return false;
  CFTypeRef value = nullptr;
  const AXError error = AXUIElementCopyAttributeValue(application.get(), kAXWindowsAttribute, &value);
  if (value) CFRelease(value);
  return error == kAXErrorCannotComplete || error == kAXErrorInvalidUIElement;
}

void EmitAxEventAsync(const char* type, pid_t pid, CGRect frame) {
  if (!g_axEventCb) return;
  auto event = std::make_unique<AxEvent>();
  event->type = type;
  event->pid = pid;
  event->frame = frame;
  const std::string_view kind = type;
  if (kind == kFocusEvent) {
    event->windowId = ResolveCGWindowIdForFrameAndPID(frame, pid);
    g_focusedWindowId = event->windowId;
  } else if (kind == kAppActivatedEvent) {
    event->windowId = ResolveCGWindowIdForFrameAndPID(frame, pid);
  } else {
    // Moves and resizes carry the window of the last focus event, which may be another
    // application's; only while there is none is the moved window looked up.
    event->windowId = g_focusedWindowId != 0 ? g_focusedWindowId : ResolveCGWindowIdForFrameAndPID(frame, pid);
  }
  g_axEventCb->Send(std::move(event));
}

void AXObsCallback(AXObserverRef, AXUIElementRef element, CFStringRef notification, void* refcon) {
  const pid_t pid = PidOf(refcon);
  const std::string name = macsim::cf_string(notification);
  if (name == "AXUIElementDestroyed") {
    // Registered on the application element so that an observer of a process that quit is ended
    // instead of lingering in the map; a closed window of a live application changes nothing.
    if (ApplicationIsGone(pid)) {
      if (pid == g_currentObservedPid) g_currentObservedPid = 0;
      EndObserverOf(pid);
      if (g_observerEndedHook) g_observerEndedHook();
    }
    return;
  }
  const CGRect frame = FrameOf(element);
  if (name == "AXFocusedWindowChanged") {
    EmitAxEventAsync(kFocusEvent, pid, frame);
  } else if (name == "AXWindowMoved") {
    EmitAxEventAsync(kMovedEvent, pid, frame);
  } else if (name == "AXWindowResized") {
    EmitAxEventAsync(kResizedEvent, pid, frame);
  }
}

// A new observer of `pid` with its source on the main run loop in `mode`; nullptr when none can be
// made.
AXObserverRef NewObserver(pid_t pid, CFRunLoopMode mode) {
  AXObserverRef observer = nullptr;
  if (AXObserverCreate(pid, AXObsCallback, &observer) != kAXErrorSuccess || !observer) return nullptr;
  CFRunLoopAddSource(CFRunLoopGetMain(), AXObserverGetRunLoopSource(observer), mode);
  return observer;
}

void FollowActivePid(pid_t pid) {
  if (pid <= 0) return;
  EndObserverOf(g_currentObservedPid);
  // Followed no more: should no observer be made below, a later step must not end one of that pid
  // that the host started itself.
  g_currentObservedPid = 0;
  AXObserverRef observer = NewObserver(pid, kCFRunLoopCommonModes);
  if (!observer) return;
  if (auto application = AXElementHandle::adopt(AXUIElementCreateApplication(pid))) {
    AXObserverAddNotification(observer, application.get(), kAXFocusedWindowChangedNotification, RefconOf(pid));
    AXObserverAddNotification(observer, application.get(), kAXUIElementDestroyedNotification, RefconOf(pid));
    CFHandle focused = CopyAttribute(application.get(), kAXFocusedWindowAttribute);
    if (AXUIElementRef window = AsElement(focused.get())) {
      AXObserverAddNotification(observer, window, kAXWindowMovedNotification, RefconOf(pid));
      AXObserverAddNotification(observer, window, kAXWindowResizedNotification, RefconOf(pid));
      EmitAxEventAsync(kFocusEvent, pid, FrameOf(window));
    }
  }
  EndObserverOf(pid);  // one made by StartObservingPID gives way
  g_pidToObserver[pid] = {observer, kCFRunLoopCommonModes};
  g_currentObservedPid = pid;
}

void OnAppActivated(const NSNotification& notification) {
  auto application = notification.userInfoValue<std::shared_ptr<NSRunningApplication>>(NSWorkspaceApplicationKey);
  if (!application || !*application) return;
  const pid_t pid = (*application)->processIdentifier();
  if (auto element = AXElementHandle::adopt(AXUIElementCreateApplication(pid))) {
    CFHandle focused = CopyAttribute(element.get(), kAXFocusedWindowAttribute);
    CGRect frame{};
    if (AXUIElementRef window = AsElement(focused.get())) frame = FrameOf(window);
    EmitAxEventAsync(kAppActivatedEvent, pid, frame);
  }
  FollowActivePid(pid);
}

}  // namespace

void SetAxEventChannel(EventChannelPtr<AxEvent> channel) {
  if (g_axEventCb) g_axEventCb->Close();
  g_axEventCb = std::move(channel);
}

bool StartObservingPID(pid_t pid) {
  if (g_pidToObserver.count(pid)) return true;
  if (!AXIsProcessTrusted()) return false;
  AXObserverRef observer = NewObserver(pid, kCFRunLoopDefaultMode);
  if (!observer) return false;
  if (auto application = AXElementHandle::adopt(AXUIElementCreateApplication(pid))) {
    AXObserverAddNotification(observer, application.get(), kAXFocusedWindowChangedNotification, RefconOf(pid));
    AXObserverAddNotification(observer, application.get(), kAXUIElementDestroyedNotification, RefconOf(pid));
    if (auto windows = CopyAttributeArray(application.get(), kAXWindowsAttribute, kMaxWindowsRead)) {
      for (CFIndex i = 0; i < CFArrayGetCount(windows.get()); ++i) {
        AXUIElementRef window = AsElement(CFArrayGetValueAtIndex(windows.get(), i));
        if (!window) continue;
        AXObserverAddNotification(observer, window, kAXWindowMovedNotification, RefconOf(pid));
        AXObserverAddNotification(observer, window, kAXWindowResizedNotification, RefconOf(pid));
      }
    }
  }
  g_pidToObserver[pid] = {observer, kCFRunLoopDefaultMode};
  return true;
}

bool StopObservingPID(pid_t pid) {
  EndObserverOf(pid);
  return true;
}

bool StartGlobalFocusObserver() {
  if (!AXIsProcessTrusted()) return false;
  if (!g_nswsObserverToken) {
    macsim::AutoreleasePool pool;
    g_nswsObserverToken = NSWorkspaceNotificationCenter()->addObserverForName(
        NSWorkspaceDidActivateApplicationNotification, nullptr, NSOperationQueue::mainQueue(),
        [](const NSNotification& notification) { OnAppActivated(notification); });
    if (auto frontmost = NSWorkspace::sharedWorkspace()->frontmostApplication())
      FollowActivePid(frontmost->processIdentifier());
  }
  return true;
}

void StopGlobalFocusObserverImpl() {
  macsim::AutoreleasePool pool;
  if (g_nswsObserverToken) {
    NSWorkspaceNotificationCenter()->removeObserver(g_nswsObserverToken);
    g_nswsObserverToken.reset();
  }
  auto observers = std::move(g_pidToObserver);
  g_pidToObserver.clear();
  for (const auto& [pid, entry] : observers) EndObserver(entry);
  g_currentObservedPid = 0;
  g_focusedWindowId = 0;
}

void SetObserverEndedHook(void (*hook)()) { g_observerEndedHook = hook; }

bool IsObservingPID(pid_t pid) { return g_pidToObserver.count(pid) != 0; }
size_t ObservedPidCount() { return g_pidToObserver.size(); }
CGWindowID LastFocusedWindowId() { return g_focusedWindowId; }
pid_t CurrentObservedPid() { return g_currentObservedPid; }
bool GlobalFocusObserverOn() { return static_cast<bool>(g_nswsObserverToken); }

}  // namespace panescout
