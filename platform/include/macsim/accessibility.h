// Accessibility stand-in: the privacy permissions of the process (accessibility trust and screen
// recording), process trust checks, and the accessibility element tree of the simulated desktop.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "macsim/corefoundation.h"
#include "macsim/export.h"
#include "macsim/runloop.h"

namespace macsim {

// The privacy permissions the user granted to this process. A reset world is a fresh machine:
// nothing is granted and nothing has been asked.
class MACSIM_API Permissions {
 public:
  bool accessibility() const;
  void setAccessibility(bool granted);
  bool screenRecording() const;
  void setScreenRecording(bool granted);

  // Trust checks as the process made them: with the prompt option set (the system would ask the
  // user; granting stays the user's act, so a prompt changes nothing) or silently.
  int accessibilityPrompts() const;
  int accessibilitySilentChecks() const;
  // Records one trust check and answers it.
  bool checkAccessibilityTrust(bool prompt);
  // Screen-recording access requests (the CoreGraphics facade records its own).
  int screenRecordingRequests() const;
  void recordScreenRecordingRequest();

  // Back to a fresh machine (also done by World::reset).
  void reset();

  struct State;

 private:
  friend MACSIM_API Permissions& permissions();
  Permissions();
  State* state_;
};

MACSIM_API Permissions& permissions();

}  // namespace macsim

// ---- process trust ----
// Key of the options dictionary: a true CFBoolean asks the system to prompt the user.
MACSIM_API extern const CFStringRef kAXTrustedCheckOptionPrompt;

// A silent check.
MACSIM_API Boolean AXIsProcessTrusted();
// A prompt when `options` holds kAXTrustedCheckOptionPrompt = true, a silent check otherwise
// (NULL options included).
MACSIM_API Boolean AXIsProcessTrustedWithOptions(CFDictionaryRef options);

// ---- accessibility elements ----
// Handles are reference-counted CF objects: every Create and Copy result is released by its
// receiver. Each copy hands out fresh objects, so a handle that is never released shows in
// cf_live_count() and ax_live_element_count().
MACSIM_CF_TYPE(__AXUIElement);
MACSIM_CF_TYPE(__AXValue);
using AXUIElementRef = const __AXUIElement*;
using AXValueRef = const __AXValue*;

using AXError = int32_t;
enum : AXError {
  kAXErrorSuccess = 0,
  kAXErrorFailure = -25200,
  kAXErrorIllegalArgument = -25201,
  kAXErrorInvalidUIElement = -25202,
  kAXErrorInvalidUIElementObserver = -25203,
  kAXErrorCannotComplete = -25204,
  kAXErrorAttributeUnsupported = -25205,
  kAXErrorActionUnsupported = -25206,
  kAXErrorNotificationUnsupported = -25207,
  kAXErrorNotImplemented = -25208,
  kAXErrorNotificationAlreadyRegistered = -25209,
  kAXErrorNotificationNotRegistered = -25210,
  kAXErrorAPIDisabled = -25211,
  kAXErrorNoValue = -25212,
  kAXErrorParameterizedAttributeUnsupported = -25213,
  kAXErrorNotEnoughPrecision = -25214,
};

enum AXValueType : uint32_t {
  kAXValueIllegalType = 0,
  kAXValueCGPointType = 1,
  kAXValueCGSizeType = 2,
  kAXValueCGRectType = 3,
  kAXValueCFRangeType = 4,
  kAXValueAXErrorType = 5,
};

#define kAXFocusedWindowAttribute CFSTR("AXFocusedWindow")
#define kAXWindowsAttribute CFSTR("AXWindows")
#define kAXPositionAttribute CFSTR("AXPosition")
#define kAXSizeAttribute CFSTR("AXSize")
#define kAXFrameAttribute CFSTR("AXFrame")
#define kAXTitleAttribute CFSTR("AXTitle")
#define kAXMinimizedAttribute CFSTR("AXMinimized")
#define kAXTitleBarAttribute CFSTR("AXTitleBar")
#define kAXToolbarAttribute CFSTR("AXToolbar")
#define kAXCloseButtonAttribute CFSTR("AXCloseButton")
#define kAXMinimizeButtonAttribute CFSTR("AXMinimizeButton")
#define kAXZoomButtonAttribute CFSTR("AXZoomButton")
#define kAXRaiseAction CFSTR("AXRaise")

MACSIM_API CFTypeID AXUIElementGetTypeID();
MACSIM_API CFTypeID AXValueGetTypeID();

// The element of the application `pid`, whether or not it runs (its calls then cannot complete).
MACSIM_API AXUIElementRef AXUIElementCreateApplication(pid_t pid);
MACSIM_API AXError AXUIElementGetPid(AXUIElementRef element, pid_t* pid);
// Without the accessibility permission every element call answers kAXErrorAPIDisabled.
MACSIM_API AXError AXUIElementCopyAttributeValue(AXUIElementRef element, CFStringRef attribute, CFTypeRef* value);
// The elements [index, index + maxValues) of an array attribute.
MACSIM_API AXError AXUIElementCopyAttributeValues(AXUIElementRef element, CFStringRef attribute, CFIndex index,
                                                 CFIndex maxValues, CFArrayRef* values);
// Only attributes the element has can be written; the write is recorded and takes effect.
MACSIM_API AXError AXUIElementSetAttributeValue(AXUIElementRef element, CFStringRef attribute, CFTypeRef value);
// Recorded. "AXRaise" puts a window first among its application's windows and focuses it.
MACSIM_API AXError AXUIElementPerformAction(AXUIElementRef element, CFStringRef action);

// Point, size and rect values (other kinds are not made here): `value` points at a CGPoint, CGSize
// or CGRect of CoreGraphics, whose members are doubles.
MACSIM_API AXValueRef AXValueCreate(AXValueType type, const void* value);
MACSIM_API AXValueType AXValueGetType(AXValueRef value);
// False, leaving *out untouched, when the value is not of `type`.
MACSIM_API Boolean AXValueGetValue(AXValueRef value, AXValueType type, void* out);

// ---- observers ----
// An observer watches one process. Its callback runs on the run loop that its run-loop source was
// added to, in the modes it was added in, once per notification posted about a registered element
// (or about any element of the application when the notification is registered on the application
// element). The element handed to the callback is a fresh handle that the callback does not own.
MACSIM_CF_TYPE(__AXObserver);
using AXObserverRef = __AXObserver*;
using AXObserverCallback = void (*)(AXObserverRef observer, AXUIElementRef element, CFStringRef notification,
                                    void* refcon);

#define kAXFocusedWindowChangedNotification CFSTR("AXFocusedWindowChanged")
#define kAXWindowMovedNotification CFSTR("AXWindowMoved")
#define kAXWindowResizedNotification CFSTR("AXWindowResized")
#define kAXTitleChangedNotification CFSTR("AXTitleChanged")
#define kAXWindowCreatedNotification CFSTR("AXWindowCreated")
#define kAXUIElementDestroyedNotification CFSTR("AXUIElementDestroyed")

MACSIM_API CFTypeID AXObserverGetTypeID();
// Fault point "AXObserverCreate". A pid of 0 or less is an illegal argument.
MACSIM_API AXError AXObserverCreate(pid_t application, AXObserverCallback callback, AXObserverRef* outObserver);
// The element must belong to the observer's process and be valid; without the accessibility
// permission kAXErrorAPIDisabled. A second registration of the same pair answers
// kAXErrorNotificationAlreadyRegistered and keeps the first refcon.
MACSIM_API AXError AXObserverAddNotification(AXObserverRef observer, AXUIElementRef element, CFStringRef notification,
                                             void* refcon);
MACSIM_API AXError AXObserverRemoveNotification(AXObserverRef observer, AXUIElementRef element,
                                                CFStringRef notification);
// Owned by the observer (not +1). Releasing the observer's last reference invalidates it: no
// callback starts afterwards, and one running on another thread is waited for.
MACSIM_API CFRunLoopSourceRef AXObserverGetRunLoopSource(AXObserverRef observer);

namespace macsim {

// The accessibility element tree of the simulated desktop: one application element per process
// that has one, and the elements below it (windows, title bars, buttons ...), each with attributes.
// Tests build it; the AX functions read it and record what system code wrote and performed.
using AXElementId = uint64_t;  // 0 is no element

// What an attribute holds. Geometry is x, y, width, height (a point uses the first two, a size the
// last two); a value of the wrong kind for its attribute is simply stored so.
struct AXAttributeValue {
  enum class Kind { point, size, rect, string, boolean, number, element, elements };
  Kind kind = Kind::string;
  std::array<double, 4> geometry{};
  std::string string;
  bool boolean = false;
  double number = 0;
  AXElementId element = 0;
  std::vector<AXElementId> elements;

  static AXAttributeValue point(double x, double y);
  static AXAttributeValue size(double width, double height);
  static AXAttributeValue rect(double x, double y, double width, double height);
  static AXAttributeValue text(std::string value);
  static AXAttributeValue flag(bool value);
  static AXAttributeValue numeric(double value);
  static AXAttributeValue elementRef(AXElementId id);
  static AXAttributeValue elementList(std::vector<AXElementId> ids);
};

struct AXWriteRecord {
  AXElementId element;
  std::string attribute;
  AXAttributeValue value;
};

struct AXActionRecord {
  AXElementId element;
  std::string action;
};

class MACSIM_API AccessibilityTree {
 public:
  // The application element of `pid`, created when missing.
  AXElementId addApplication(pid_t pid);
  // A new element owned by the application `pid` (created when missing), with its role.
  AXElementId addElement(pid_t pid, const std::string& role);
  // A window of `pid` with AXPosition, AXSize, AXFrame, AXTitle and AXMinimized from its arguments,
  // appended to the application's AXWindows.
  AXElementId addWindow(pid_t pid, double x, double y, double width, double height, const std::string& title);
  // The element goes away: handles to it become invalid and lists stop naming it.
  void removeElement(AXElementId id);

  void setAttribute(AXElementId id, const std::string& name, AXAttributeValue value);
  void removeAttribute(AXElementId id, const std::string& name);
  std::optional<AXAttributeValue> attribute(AXElementId id, const std::string& name) const;
  bool exists(AXElementId id) const;
  AXElementId applicationOf(pid_t pid) const;  // 0 when the process has no application element
  pid_t ownerOf(AXElementId id) const;         // 0 when there is no such element
  std::vector<AXElementId> elementsOf(pid_t pid) const;  // every element of the process

  std::vector<AXWriteRecord> writes() const;
  std::vector<AXActionRecord> actions() const;

  // For the AX functions: record and apply.
  AXError write(AXElementId id, const std::string& name, AXAttributeValue value);
  AXError perform(AXElementId id, const std::string& action);

  void reset();

  struct State;

 private:
  friend MACSIM_API AccessibilityTree& accessibility_tree();
  AccessibilityTree();
  State* state_;
};

MACSIM_API AccessibilityTree& accessibility_tree();

// What the desktop does to windows, as a user or an application would; each change posts the
// accessibility notifications a real system posts, delivered to observers on their run loops.
// Focus: the application's AXFocusedWindow becomes `window` ("AXFocusedWindowChanged").
MACSIM_API void ax_focus_window(AXElementId window);
// Moves and/or resizes (AXPosition, AXSize, AXFrame): "AXWindowMoved" when the origin changed,
// "AXWindowResized" when the size changed.
MACSIM_API void ax_set_window_frame(AXElementId window, double x, double y, double width, double height);
// "AXTitleChanged".
MACSIM_API void ax_set_window_title(AXElementId window, const std::string& title);
// A new window of `pid` (as AccessibilityTree::addWindow), then "AXWindowCreated" on the application.
MACSIM_API AXElementId ax_open_window(pid_t pid, double x, double y, double width, double height,
                                      const std::string& title);
// "AXUIElementDestroyed" for the window, which is gone before any observer hears of it.
MACSIM_API void ax_close_window(AXElementId window);
// The process quits: every element it owns goes away ("AXUIElementDestroyed" for those an observer
// registered for) and handles to them become invalid.
MACSIM_API void ax_process_quit(pid_t pid);
// Posts `notification` about `element` of `pid`, reaching registrations on `source` and on the
// application element.
MACSIM_API void ax_post_notification(pid_t pid, AXElementId source, AXElementId element,
                                     const std::string& notification);

// Observers alive in the process, and registrations they hold: what leak checks compare.
MACSIM_API long ax_live_observer_count();
MACSIM_API long ax_registration_count();

// The tree element a handle stands for (0 for the element of a process without one).
MACSIM_API AXElementId ax_element_id(AXUIElementRef element);
// Element handles alive in the process.
MACSIM_API long ax_live_element_count();

}  // namespace macsim
