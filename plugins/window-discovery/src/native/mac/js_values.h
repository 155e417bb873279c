// Argument checks and result objects shared by panescout's exports.
#pragma once

#include <napi.h>

#include <optional>

#include "macsim/coregraphics.h"

namespace panescout {

// The window id of the first argument for the lookups: TypeError "Expected window ID as argument"
// without one; the runtime's conversion error for a value that is not a number. nullopt after
// either, with the error pending.
std::optional<CGWindowID> WindowIdForLookup(const Napi::CallbackInfo& info);
// The window id of the first argument for the actions: TypeError "Expected window ID as number"
// unless it is a number; nullopt then, with the error pending.
std::optional<CGWindowID> WindowIdForAction(const Napi::CallbackInfo& info);

// Sets x, y, width and height of `rect` on `target`, in that order.
void SetFrame(Napi::Object target, CGRect rect);
Napi::Object RectObject(Napi::Env env, CGRect rect);

}  // namespace panescout
