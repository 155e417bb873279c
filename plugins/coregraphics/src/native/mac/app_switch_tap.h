// The session event tap that swallows Command-Tab, Option-Tab and Command-grave-accent: one per
// process, fed through the run loop of the thread that started it.
#pragma once

#include "macsim/coregraphics.h"

// True when the tap is active afterwards ("already active" included); false without the
// accessibility permission or when the tap or its run-loop source cannot be made, with nothing
// left installed.
bool StartAppSwitchTap();
// Removes the tap, from whichever thread: its source leaves the run loop it was added to.
void StopAppSwitchTap();
// Removes the tap only when the calling thread started it: for the end of that thread's
// JavaScript environment, so that a tap started in a Worker does not outlive the Worker.
void StopAppSwitchTapStartedOnThisThread();

// The tap's callback: the event to let it pass, nullptr to swallow it.
CGEventRef eventTapCallback(CGEventTapProxy proxy, CGEventType type, CGEventRef event, void* userInfo);
