// Session event taps. Posted keyboard events travel through the enabled taps, head first; each tap
// sees them on the run loop its source was added to, and an active filter may swallow them.
#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>

#include "events_internal.h"
#include "macsim/accessibility.h"
#include "macsim/faults.h"
#include "macsim/fatal.h"
#include "macsim/world.h"

namespace {

struct Delivery;

struct TapImpl final : __CFMachPort {
  TapImpl();
  CGEventTapCallBack callback = nullptr;
  void* userInfo = nullptr;
  CGEventMask mask = 0;
  bool listenOnly = false;
  std::mutex mutex;
  bool enabled = false;
  bool valid = true;
  CFRunLoopSourceRef source = nullptr;  // not retained: the source retains the tap
  std::deque<std::shared_ptr<Delivery>> pending;
};

// One event on its way through the taps that were enabled when it was posted.
struct Delivery {
  CGEventType type;
  uint16_t keyCode;
  CGEventFlags flags;
  std::vector<TapImpl*> taps;  // each retained until the delivery ends
  size_t next = 0;
  std::function<void(bool)> done;  // empty for a tap-disabled notice
  ~Delivery() {
    for (TapImpl* tap : taps) CFRelease(tap);
  }
};

CFTypeID tap_type() {
  static const CFTypeID id = macsim::cf_register_type("CFMachPort");
  return id;
}

TapImpl::TapImpl() : __CFMachPort(tap_type()) {}

// Holds a reference to each tap, head first, until the tap is invalidated or the world is reset,
// so that a tap is never freed while an event or its source may still reach it. A tap that only
// the registry holds has been let go by its owner and its source: it no longer counts.
struct TapRegistry {
  std::mutex mutex;
  std::vector<TapImpl*> taps;

  std::vector<TapImpl*> live() {
    std::vector<TapImpl*> held;
    for (TapImpl* tap : taps)
      if (tap->retainCount() > 1) held.push_back(tap);
    return held;
  }
};

TapRegistry& registry() {
  static auto* r = new TapRegistry;
  return *r;
}

TapImpl* as_tap(CFMachPortRef port, const char* caller) {
  if (!port || port->typeID() != tap_type()) macsim::fatal("%s: not an event tap port", caller);
  return static_cast<TapImpl*>(port);
}

void forward(std::shared_ptr<Delivery> delivery);

// Hands the delivery to its next tap that can still take it, or ends it as passed.
void forward(std::shared_ptr<Delivery> delivery) {
  while (delivery->next < delivery->taps.size()) {
    TapImpl* tap = delivery->taps[delivery->next];
    std::unique_lock lock(tap->mutex);
    if (tap->valid && tap->enabled && tap->source) {
      tap->pending.push_back(delivery);
      // Signalled under the tap's lock: a source being freed clears tap->source under the same
      // lock first, so it is never signalled after that.
      CFRunLoopSourceSignal(tap->source);
      return;
    }
    ++delivery->next;
  }
  if (delivery->done) delivery->done(false);
}

// The tap's run-loop source fired: run the callback for each pending event.
void perform(void* info) {
  auto* tap = static_cast<TapImpl*>(info);
  for (;;) {
    std::shared_ptr<Delivery> delivery;
    {
      std::lock_guard lock(tap->mutex);
      if (tap->pending.empty()) return;
      delivery = tap->pending.front();
      tap->pending.pop_front();
    }
    const bool notice = !delivery->done;
    bool active;
    {
      std::lock_guard lock(tap->mutex);
      active = tap->valid && (tap->enabled || notice);
    }
    if (!active) {  // disabled while the event waited: it goes on to the next tap
      ++delivery->next;
      forward(delivery);
      continue;
    }
    auto* event = new macsim::EventImpl;
    event->type = delivery->type;
    event->keyCode = delivery->keyCode;
    event->flags = delivery->flags;
    event->location = macsim::window_server().pointer();
    CGEventRef result = tap->callback(nullptr, delivery->type, event, tap->userInfo);
    if (result && result != event) CFRelease(result);
    CFRelease(event);
    if (notice) continue;
    if (!result && !tap->listenOnly) {
      delivery->done(true);
      continue;
    }
    ++delivery->next;
    forward(delivery);
  }
}

const bool g_reset_registered = macsim::world().addResetHook("event taps", [] {
  std::vector<TapImpl*> taps;
  {
    std::lock_guard lock(registry().mutex);
    taps.swap(registry().taps);
  }
  for (TapImpl* tap : taps) {
    {
      std::lock_guard tapLock(tap->mutex);
      tap->enabled = false;
      tap->valid = false;
    }
    CFRelease(tap);
  }
});

}  // namespace

CFMachPortRef CGEventTapCreate(CGEventTapLocation, CGEventTapPlacement place, CGEventTapOptions options,
                               CGEventMask eventsOfInterest, CGEventTapCallBack callback, void* userInfo) {
  if (macsim::fault_point("CGEventTapCreate").is_null()) return nullptr;
  if (!callback || !macsim::permissions().accessibility()) return nullptr;
  auto* tap = new TapImpl;
  tap->callback = callback;
  tap->userInfo = userInfo;
  tap->mask = eventsOfInterest;
  tap->listenOnly = options == kCGEventTapOptionListenOnly;
  CFRetain(tap);  // the registry's reference
  std::lock_guard lock(registry().mutex);
  auto& taps = registry().taps;
  if (place == kCGHeadInsertEventTap)
    taps.insert(taps.begin(), tap);
  else
    taps.push_back(tap);
  // A new tap starts enabled on the platform; CGEventTapEnable toggles it.
  tap->enabled = true;
  return tap;
}

void CGEventTapEnable(CFMachPortRef port, bool enable) {
  macsim::fault_point("CGEventTapEnable");
  TapImpl* tap = as_tap(port, "CGEventTapEnable");
  std::lock_guard lock(tap->mutex);
  if (tap->valid) tap->enabled = enable;
}

bool CGEventTapIsEnabled(CFMachPortRef port) {
  TapImpl* tap = as_tap(port, "CGEventTapIsEnabled");
  std::lock_guard lock(tap->mutex);
  return tap->valid && tap->enabled;
}

CFRunLoopSourceRef CFMachPortCreateRunLoopSource(CFAllocatorRef, CFMachPortRef port, CFIndex order) {
  if (macsim::fault_point("CFMachPortCreateRunLoopSource").is_null()) return nullptr;
  TapImpl* tap = as_tap(port, "CFMachPortCreateRunLoopSource");
  CFRunLoopSourceContext context{};
  context.info = tap;
  context.retain = [](const void* info) -> const void* { return CFRetain(static_cast<const TapImpl*>(info)); };
  context.release = [](const void* info) {
    auto* tap = const_cast<TapImpl*>(static_cast<const TapImpl*>(info));
    {
      std::lock_guard lock(tap->mutex);
      tap->source = nullptr;
    }
    CFRelease(tap);
  };
  context.perform = perform;
  CFRunLoopSourceRef source = CFRunLoopSourceCreate(nullptr, order, &context);
  std::lock_guard lock(tap->mutex);
  tap->source = source;
  return source;
}

void CFMachPortInvalidate(CFMachPortRef port) {
  TapImpl* tap = as_tap(port, "CFMachPortInvalidate");
  {
    std::lock_guard lock(tap->mutex);
    tap->valid = false;
    tap->enabled = false;
  }
  std::lock_guard lock(registry().mutex);
  if (std::erase(registry().taps, tap)) CFRelease(tap);
}

bool CFMachPortIsValid(CFMachPortRef port) {
  TapImpl* tap = as_tap(port, "CFMachPortIsValid");
  std::lock_guard lock(tap->mutex);
  return tap->valid;
}

namespace macsim {

void post_keyboard_event(uint16_t keyCode, CGEventFlags flags, bool keyDown, std::function<void(bool)> done) {
  auto delivery = std::make_shared<Delivery>();
  delivery->type = keyDown ? kCGEventKeyDown : kCGEventKeyUp;
  delivery->keyCode = keyCode;
  delivery->flags = flags;
  delivery->done = done ? std::move(done) : [](bool) {};
  {
    std::lock_guard lock(registry().mutex);
    for (TapImpl* tap : registry().live()) {
      std::lock_guard tapLock(tap->mutex);
      if (!tap->valid || !tap->enabled || !(tap->mask & CGEventMaskBit(delivery->type))) continue;
      CFRetain(tap);
      delivery->taps.push_back(tap);
    }
  }
  forward(delivery);
}

void disable_event_taps(CGEventType reason) {
  std::lock_guard lock(registry().mutex);
  for (TapImpl* tap : registry().live()) {
    std::unique_lock tapLock(tap->mutex);
    if (!tap->valid || !tap->enabled) continue;
    tap->enabled = false;
    if (!tap->source) continue;
    auto notice = std::make_shared<Delivery>();
    notice->type = reason;
    notice->keyCode = 0;
    notice->flags = 0;
    tap->pending.push_back(notice);
    CFRunLoopSourceSignal(tap->source);
  }
}

int event_tap_count() {
  std::lock_guard lock(registry().mutex);
  return static_cast<int>(registry().live().size());
}

int enabled_event_tap_count() {
  std::lock_guard lock(registry().mutex);
  int n = 0;
  for (TapImpl* tap : registry().live()) {
    std::lock_guard tapLock(tap->mutex);
    n += tap->enabled;
  }
  return n;
}

}  // namespace macsim
