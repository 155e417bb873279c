// AppKit stand-in, beside the workspace of appkit_workspace.h: the system cursor, the mouse location,
// timers on a thread's run loop, the workspace notification centre with the active-space change,
// and views with their windows. Objective-C objects are shared_ptr-held C++ objects; nil is nullptr.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "macsim/appkit_cursor.h"
#include "macsim/appkit_image.h"
#include "macsim/coregraphics.h"
#include "macsim/export.h"
#include "macsim/runloop.h"

using NSPoint = CGPoint;
using NSSize = CGSize;
using NSRect = CGRect;
using NSTimeInterval = double;

// ---- images and cursors: appkit_image.h and appkit_cursor.h ----

// ---- events ----
class MACSIM_API NSEvent {
 public:
  // The pointer in AppKit screen coordinates: origin at the bottom-left of the main display, y up.
  static NSPoint mouseLocation();
};

// ---- timers ----
class MACSIM_API NSTimer : public std::enable_shared_from_this<NSTimer> {
 public:
  // A timer scheduled on the calling thread's run loop in the default mode, first firing after
  // `interval`. The run loop holds the timer (and its block) until it is invalidated; a one-shot
  // timer invalidates itself after firing.
  static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(NSTimeInterval interval, bool repeats,
                                                                 std::function<void()> block);
  // Thread-safe; the block (and what it holds) is released once no firing is in progress.
  void invalidate();
  bool isValid() const;
  ~NSTimer();

  struct State;

 private:
  NSTimer() = default;
  std::shared_ptr<State> state_;
};

// ---- notifications ----
inline constexpr const char* NSWorkspaceActiveSpaceDidChangeNotification = "NSWorkspaceActiveSpaceDidChangeNotification";

// The workspace's application notifications; each carries the application (a
// std::shared_ptr<NSRunningApplication>) in its userInfo under NSWorkspaceApplicationKey.
inline constexpr const char* NSWorkspaceDidActivateApplicationNotification = "NSWorkspaceDidActivateApplicationNotification";
inline constexpr const char* NSWorkspaceDidLaunchApplicationNotification = "NSWorkspaceDidLaunchApplicationNotification";
inline constexpr const char* NSWorkspaceDidTerminateApplicationNotification = "NSWorkspaceDidTerminateApplicationNotification";
inline constexpr const char* NSWorkspaceApplicationKey = "NSWorkspaceApplicationKey";

// A posted notification. userInfo values are what the poster put there; a key may be missing.
struct NSNotification {
  std::string name;
  const void* object = nullptr;
  std::map<std::string, std::any> userInfo;

  // The value under `key` when it is there and of type T.
  template <class T>
  const T* userInfoValue(const std::string& key) const {
    auto it = userInfo.find(key);
    return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
  }
};

class MACSIM_API NSOperationQueue {
 public:
  static NSOperationQueue* mainQueue();  // blocks run on the main queue
};

class MACSIM_API NSNotificationCenter {
 public:
  using Observer = std::shared_ptr<const void>;
  // Adds an observer for `name` (any object); the block runs on `queue` (nullptr: the posting
  // thread). The returned token is what removeObserver takes; the centre keeps it until removed.
  Observer addObserverForName(const std::string& name, const void* object, NSOperationQueue* queue,
                              std::function<void(const std::string& name)> block);
  // The same, for a block that reads the whole notification (its userInfo).
  Observer addObserverForName(const std::string& name, const void* object, NSOperationQueue* queue,
                              std::function<void(const NSNotification& notification)> block);
  // After this returns, no block of the observer starts; one already running may finish.
  void removeObserver(const Observer& observer);
  // Delivers to every observer of `name`, each on its queue.
  void postNotificationName(const std::string& name, const void* object);
  void postNotification(NSNotification notification);
  size_t observerCount(const std::string& name) const;

  struct State;
  NSNotificationCenter();

 private:
  std::shared_ptr<State> state_;
};

// NSWorkspace's notification centre ([[NSWorkspace sharedWorkspace] notificationCenter]).
MACSIM_API NSNotificationCenter* NSWorkspaceNotificationCenter();

// ---- threads ----
class MACSIM_API NSThread {
 public:
  // Whether the caller runs on the process's main thread: the one marked as such for the main run
  // loop, or, before any thread was marked, the process's first thread.
  static bool isMainThread();
};

// ---- views and windows ----
class NSView;
class NSScreen;
using NSWindowLevel = long;
using NSWindowCollectionBehavior = unsigned long;
using NSWindowOcclusionState = unsigned long;

class MACSIM_API NSWindow {
 public:
  explicit NSWindow(bool onActiveSpace) : onActiveSpace_(onActiveSpace) {}
  bool isOnActiveSpace() const;
  void setOnActiveSpace(bool value);

  // A window shown by the window server as window `number`, whose title bar (0: none) takes
  // `titleBarHeight` points of its frame. Level, collection behaviour, mouse handling, order,
  // frame and occlusion: appkit_window.h, appkit_window.cpp.
  NSWindow(bool onActiveSpace, CGWindowID number, CGFloat titleBarHeight);
  CGWindowID windowNumber() const { return number_; }
  NSWindowLevel level() const;
  void setLevel(NSWindowLevel level);
  NSWindowCollectionBehavior collectionBehavior() const;
  void setCollectionBehavior(NSWindowCollectionBehavior behavior);
  bool ignoresMouseEvents() const;
  void setIgnoresMouseEvents(bool ignores);
  void orderBack(const void* sender);
  NSRect frame() const;
  NSRect contentRectForFrameRect(NSRect frame) const;
  NSWindowOcclusionState occlusionState() const;
  std::shared_ptr<NSScreen> screen() const;  // the screen holding most of the window; nullptr: none

 private:
  mutable std::mutex mutex_;
  bool onActiveSpace_;
  CGWindowID number_ = 0;
  CGFloat titleBarHeight_ = 0;
  NSWindowLevel level_ = 0;
  NSWindowCollectionBehavior collectionBehavior_ = 0;
  bool ignoresMouseEvents_ = false;
};

class MACSIM_API NSView {
 public:
  explicit NSView(std::shared_ptr<NSWindow> window) : window_(std::move(window)) {}
  std::shared_ptr<NSWindow> window() const { return window_; }

 private:
  std::shared_ptr<NSWindow> window_;
};

namespace macsim {

// The views the simulated host has made. A native window handle from JavaScript is only a number:
// live_view() turns it into the view when it names one that exists, and nullptr otherwise, so a
// stale or forged handle is never dereferenced.
MACSIM_API uintptr_t register_view(std::shared_ptr<NSView> view);
MACSIM_API void unregister_view(uintptr_t handle);
MACSIM_API std::shared_ptr<NSView> live_view(const void* handle);

// The active space of the simulated session.
// Changes the active space: posts NSWorkspaceActiveSpaceDidChangeNotification.
MACSIM_API void change_active_space();

}  // namespace macsim
