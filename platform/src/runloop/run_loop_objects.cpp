#include <algorithm>

#include "macsim/fatal.h"
#include "run_loop_objects.h"
#include "macsim/faults.h"

namespace macsim::runloop_detail {

const std::string kCommonModesName = "kCFRunLoopCommonModes";
namespace {
const std::string kDefaultModeName = "kCFRunLoopDefaultMode";
const std::string kTrackingModeName = "NSEventTrackingRunLoopMode";

template <class T>
bool erase_one(std::vector<T*>& items, T* item) {
  auto it = std::find(items.begin(), items.end(), item);
  if (it == items.end()) return false;
  items.erase(it);
  return true;
}

bool loop_holds(const LoopImpl* loop, const SourceImpl* source) {
  for (const auto& [name, items] : loop->modes)
    if (std::find(items.sources.begin(), items.sources.end(), source) != items.sources.end()) return true;
  return false;
}

bool loop_holds(const LoopImpl* loop, const TimerImpl* timer) {
  for (const auto& [name, items] : loop->modes)
    if (std::find(items.timers.begin(), items.timers.end(), timer) != items.timers.end()) return true;
  return false;
}

void release_all(const std::vector<CFTypeRef>& released) {
  for (CFTypeRef object : released) CFRelease(object);
}

LoopImpl* as_loop(CFRunLoopRef loop, const char* function) {
  if (!loop) fatal("%s: NULL run loop", function);
  return static_cast<LoopImpl*>(loop);
}

}  // namespace

std::mutex& membership_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

std::string mode_name(CFRunLoopMode mode) {
  if (!mode) fatal("run loop: NULL mode");
  return cf_string(mode);
}

bool is_common_mode(const std::string& mode) { return mode == kDefaultModeName || mode == kTrackingModeName; }

LoopImpl::LoopImpl() : __CFRunLoop(CFRunLoopGetTypeID()), is_main(false) {}
LoopImpl::LoopImpl(Immortal) : __CFRunLoop(CFRunLoopGetTypeID(), Immortal{}), is_main(true) {}

LoopImpl::~LoopImpl() {
  std::vector<CFTypeRef> released;
  {
    std::lock_guard lock(membership_mutex());
    for (auto& [name, items] : modes) {
      for (SourceImpl* source : items.sources) {
        erase_one(source->loops, this);
        released.push_back(source);
      }
      for (TimerImpl* timer : items.timers) {
        if (timer->loop == this) timer->loop = nullptr;
        released.push_back(timer);
      }
    }
    modes.clear();
  }
  release_all(released);
}

void LoopImpl::wakeLocked() {
  ++wakes;
  changed.notify_all();
  if (wake_hook) wake_hook();
}

SourceImpl::SourceImpl(CFIndex order, const CFRunLoopSourceContext& context)
    : __CFRunLoopSource(CFRunLoopSourceGetTypeID()), order(order), context(context) {
  if (context.retain && context.info) context.retain(context.info);
}

SourceImpl::~SourceImpl() {
  if (context.release && context.info) context.release(context.info);
}

TimerImpl::TimerImpl(CFAbsoluteTime fire_date, CFTimeInterval interval, CFIndex order)
    : __CFRunLoopTimer(CFRunLoopTimerGetTypeID()), order(order), next_fire(fire_date), interval(interval) {}

TimerImpl::~TimerImpl() {
  if (context.release && context.info) context.release(context.info);
}

void detach_locked(LoopImpl* loop, SourceImpl* source, std::vector<CFTypeRef>& released) {
  for (auto& [name, items] : loop->modes)
    while (erase_one(items.sources, source)) released.push_back(source);
  erase_one(source->loops, loop);
}

void detach_locked(LoopImpl* loop, TimerImpl* timer, std::vector<CFTypeRef>& released) {
  for (auto& [name, items] : loop->modes)
    while (erase_one(items.timers, timer)) released.push_back(timer);
  if (timer->loop == loop) timer->loop = nullptr;
}

}  // namespace macsim::runloop_detail

using namespace macsim::runloop_detail;

const CFRunLoopMode kCFRunLoopDefaultMode = CFSTR("kCFRunLoopDefaultMode");
const CFRunLoopMode kCFRunLoopCommonModes = CFSTR("kCFRunLoopCommonModes");
const CFRunLoopMode macsim::kEventTrackingRunLoopMode = CFSTR("NSEventTrackingRunLoopMode");

CFTypeID CFRunLoopGetTypeID() {
  static const CFTypeID id = macsim::cf_register_type("CFRunLoop");
  return id;
}

CFTypeID CFRunLoopSourceGetTypeID() {
  static const CFTypeID id = macsim::cf_register_type("CFRunLoopSource");
  return id;
}

CFTypeID CFRunLoopTimerGetTypeID() {
  static const CFTypeID id = macsim::cf_register_type("CFRunLoopTimer");
  return id;
}

// ---- sources ----

CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef, CFIndex order, CFRunLoopSourceContext* context) {
  if (!context || context->version != 0 || !context->perform) return nullptr;
  return new SourceImpl(order, *context);
}

void CFRunLoopSourceSignal(CFRunLoopSourceRef source) {
  auto* s = static_cast<SourceImpl*>(source);
  std::lock_guard lock(membership_mutex());
  if (!s->valid) return;
  s->signalled = true;
  for (LoopImpl* loop : s->loops) loop->wakeLocked();
}

void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source) {
  auto* s = static_cast<SourceImpl*>(source);
  std::vector<CFTypeRef> released;
  {
    std::lock_guard lock(membership_mutex());
    s->valid = false;
    s->signalled = false;
    for (LoopImpl* loop : std::vector<LoopImpl*>(s->loops)) detach_locked(loop, s, released);
  }
  release_all(released);
}

Boolean CFRunLoopSourceIsValid(CFRunLoopSourceRef source) {
  std::lock_guard lock(membership_mutex());
  return static_cast<SourceImpl*>(source)->valid;
}

void CFRunLoopAddSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFRunLoopMode mode) {
  macsim::fault_point("CFRunLoopAddSource");
  auto* l = as_loop(loop, "CFRunLoopAddSource");
  auto* s = static_cast<SourceImpl*>(source);
  const std::string name = mode_name(mode);
  {
    std::lock_guard lock(membership_mutex());
    if (!s->valid) return;
    auto& sources = l->modes[name].sources;
    if (std::find(sources.begin(), sources.end(), s) != sources.end()) return;
    CFRetain(s);
    sources.push_back(s);
    if (std::find(s->loops.begin(), s->loops.end(), l) == s->loops.end()) s->loops.push_back(l);
    l->wakeLocked();
  }
  if (s->context.schedule) s->context.schedule(s->context.info, loop, mode);
}

void CFRunLoopRemoveSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFRunLoopMode mode) {
  auto* l = as_loop(loop, "CFRunLoopRemoveSource");
  auto* s = static_cast<SourceImpl*>(source);
  const std::string name = mode_name(mode);
  bool removed = false;
  {
    std::lock_guard lock(membership_mutex());
    auto it = l->modes.find(name);
    if (it != l->modes.end()) removed = erase_one(it->second.sources, s);
    if (removed && !loop_holds(l, s)) erase_one(s->loops, l);
  }
  if (!removed) return;
  if (s->context.cancel) s->context.cancel(s->context.info, loop, mode);
  CFRelease(s);
}

Boolean CFRunLoopContainsSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFRunLoopMode mode) {
  auto* l = as_loop(loop, "CFRunLoopContainsSource");
  const std::string name = mode_name(mode);
  std::lock_guard lock(membership_mutex());
  const auto matches = [&](const std::string& key) {
    auto it = l->modes.find(key);
    if (it == l->modes.end()) return false;
    const auto& sources = it->second.sources;
    return std::find(sources.begin(), sources.end(), static_cast<SourceImpl*>(source)) != sources.end();
  };
  return matches(name) || (is_common_mode(name) && matches(kCommonModesName));
}

// ---- timers ----

CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef, CFAbsoluteTime fireDate, CFTimeInterval interval, CFOptionFlags,
                                       CFIndex order, CFRunLoopTimerCallBack callout, CFRunLoopTimerContext* context) {
  if (!callout) return nullptr;
  auto* timer = new TimerImpl(fireDate, interval, order);
  timer->callout = callout;
  if (context) {
    timer->context = *context;
    if (context->retain && context->info) context->retain(context->info);
  }
  return timer;
}

CFRunLoopTimerRef CFRunLoopTimerCreateWithHandler(CFAllocatorRef, CFAbsoluteTime fireDate, CFTimeInterval interval,
                                                  CFOptionFlags, CFIndex order,
                                                  std::function<void(CFRunLoopTimerRef)> handler) {
  if (!handler) return nullptr;
  auto* timer = new TimerImpl(fireDate, interval, order);
  timer->handler = std::move(handler);
  return timer;
}

void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer) {
  auto* t = static_cast<TimerImpl*>(timer);
  std::vector<CFTypeRef> released;
  std::function<void(CFRunLoopTimerRef)> handler;  // dropped after the lock: it may own the timer's owner
  {
    std::lock_guard lock(membership_mutex());
    if (!t->valid) return;
    t->valid = false;
    handler = std::move(t->handler);
    t->handler = nullptr;
    if (t->loop) detach_locked(t->loop, t, released);
  }
  release_all(released);
}

Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer) {
  std::lock_guard lock(membership_mutex());
  return static_cast<TimerImpl*>(timer)->valid;
}

CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer) {
  std::lock_guard lock(membership_mutex());
  return static_cast<TimerImpl*>(timer)->next_fire;
}

void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fireDate) {
  auto* t = static_cast<TimerImpl*>(timer);
  std::lock_guard lock(membership_mutex());
  t->next_fire = fireDate;
  if (t->loop) t->loop->wakeLocked();
}

CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer) { return static_cast<TimerImpl*>(timer)->interval; }

void CFRunLoopAddTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode) {
  auto* l = as_loop(loop, "CFRunLoopAddTimer");
  auto* t = static_cast<TimerImpl*>(timer);
  const std::string name = mode_name(mode);
  std::lock_guard lock(membership_mutex());
  if (!t->valid || (t->loop && t->loop != l)) return;
  auto& timers = l->modes[name].timers;
  if (std::find(timers.begin(), timers.end(), t) != timers.end()) return;
  CFRetain(t);
  timers.push_back(t);
  t->loop = l;
  l->wakeLocked();
}

void CFRunLoopRemoveTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode) {
  auto* l = as_loop(loop, "CFRunLoopRemoveTimer");
  auto* t = static_cast<TimerImpl*>(timer);
  const std::string name = mode_name(mode);
  bool removed = false;
  {
    std::lock_guard lock(membership_mutex());
    auto it = l->modes.find(name);
    if (it != l->modes.end()) removed = erase_one(it->second.timers, t);
    if (removed && !loop_holds(l, t)) t->loop = nullptr;
  }
  if (removed) CFRelease(t);
}

Boolean CFRunLoopContainsTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode) {
  auto* l = as_loop(loop, "CFRunLoopContainsTimer");
  const std::string name = mode_name(mode);
  std::lock_guard lock(membership_mutex());
  const auto matches = [&](const std::string& key) {
    auto it = l->modes.find(key);
    if (it == l->modes.end()) return false;
    const auto& timers = it->second.timers;
    return std::find(timers.begin(), timers.end(), static_cast<TimerImpl*>(timer)) != timers.end();
  };
  return matches(name) || (is_common_mode(name) && matches(kCommonModesName));
}
