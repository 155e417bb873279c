// Accessibility window events: observers of one application each (made by the host's
// startObservingPID or by the global focus observer's follow step), whose focus, move and resize
// notifications become "ax-events"; and, while the global focus observer is on, application
// activations. Everything here runs on the main thread: the exports, the observers' callbacks (main
// run loop) and the activation block (main queue).
#pragma once

#include <sys/types.h>

#include <string>

#include "event_channel.h"
#include "macsim/coregraphics.h"

namespace panescout {

inline constexpr const char* kFocusEvent = "focus";
inline constexpr const char* kMovedEvent = "moved";
inline constexpr const char* kResizedEvent = "resized";
inline constexpr const char* kAppActivatedEvent = "app-activated";

struct AxEvent {
  std::string type;
  pid_t pid = 0;
  CGWindowID windowId = 0;
  CGRect frame{};
};

// Replaces the "ax-events" channel, closing the previous one; nullptr leaves none.
void SetAxEventChannel(EventChannelPtr<AxEvent> channel);

bool StartObservingPID(pid_t pid);
// True, also when the process was not observed.
bool StopObservingPID(pid_t pid);
bool StartGlobalFocusObserver();
// Ends activation following and every observer, those of StartObservingPID included.
void StopGlobalFocusObserverImpl();

// Called (on the main thread) when an observer ends by itself, because its application quit.
void SetObserverEndedHook(void (*hook)());

// State, for tests and for the binding.
bool IsObservingPID(pid_t pid);
size_t ObservedPidCount();
CGWindowID LastFocusedWindowId();
pid_t CurrentObservedPid();
bool GlobalFocusObserverOn();

}  // namespace panescout
