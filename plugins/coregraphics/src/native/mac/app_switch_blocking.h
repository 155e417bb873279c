// The session event tap that swallows Command-Tab, Option-Tab and Command-grave-accent.
#pragma once

#include <napi.h>

#include "macsim/coregraphics.h"

Napi::Value StartAppSwitchingPrevention(const Napi::CallbackInfo& info);
Napi::Value StopAppSwitchingPrevention(const Napi::CallbackInfo& info);

// The tap's callback: the event to let it pass, nullptr to swallow it.
CGEventRef eventTapCallback(CGEventTapProxy proxy, CGEventType type, CGEventRef event, void* userInfo);
