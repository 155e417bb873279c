// The active space: whether a view's window is on it, and subscriptions to its changes (the
// logic behind isWindowOnActiveSpace and subscribeToSpaceChanges).
#pragma once

#include <cstdint>
#include <memory>

#include "capture_callbacks.h"

// The view behind `handle` (a pointer taken from JavaScript: only a live view is used) is in a
// window on the active space. True for a null or unknown handle and when the framework raises;
// false for a view without a window.
bool IsViewOnActiveSpace(void* handle);

// Observes active-space changes on the main queue; each change queues a notify call through
// `handle` unless the environment-teardown flag is set (a call that cannot be queued is dropped).
// Returns the subscription id: 0 for the first subscription, then the next numbers.
uint32_t AddSpaceSubscription(std::shared_ptr<CallbackHandle> handle);

// Ends subscription `id`; the observer is removed and none of its handlers is running when this
// returns. The subscription's handle, or nullptr when there was none (a second call).
std::shared_ptr<CallbackHandle> EndSpaceSubscription(uint32_t id);
