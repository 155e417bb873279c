// AXObserver: per-process observers whose callbacks run from a run-loop source, and the registry of
// their (element, notification) registrations that the desktop's changes are posted through.
#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "ax_element_handle.h"
#include "macsim/accessibility.h"
#include "macsim/faults.h"

using macsim::accessibility_tree;
using macsim::AXElementId;

namespace {

std::atomic<long> g_liveObservers{0};

struct Pending {
  AXElementId element;
  std::string notification;
  void* refcon;
};

// The observer's side that its run-loop source performs. The source holds it (through the
// context's retain and release), so it outlives an observer released during its own callback.
struct Delivery {
  std::atomic<int> refs{1};
  pid_t pid = 0;
  AXObserverCallback callback = nullptr;
  AXObserverRef observer = nullptr;   // valid while !closed
  CFRunLoopSourceRef source = nullptr;  // valid while !closed
  std::mutex mutex;                   // guards pending and closed
  std::deque<Pending> pending;
  bool closed = false;
  std::recursive_mutex running;  // held while the callback runs, so the observer's end can wait for it

  void retain() { refs.fetch_add(1, std::memory_order_relaxed); }
  void release() {
    if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
};

struct Registration {
  Delivery* delivery;  // the registry does not own it: the observer removes its entries first
  AXElementId element;
  std::string notification;
  void* refcon;
};

std::mutex& registryMutex() {
  static auto* mutex = new std::mutex;  // leaked: observers may end while the process exits
  return *mutex;
}

std::vector<Registration>& registrations() {
  static auto* items = new std::vector<Registration>;
  return *items;
}

const void* retainDelivery(const void* info) {
  static_cast<Delivery*>(const_cast<void*>(info))->retain();
  return info;
}

void releaseDelivery(const void* info) { static_cast<Delivery*>(const_cast<void*>(info))->release(); }

// Runs the queued callbacks one by one; each sees a fresh element handle that is released after it.
void performDelivery(void* info) {
  auto* delivery = static_cast<Delivery*>(info);
  for (;;) {
    std::lock_guard running(delivery->running);
    Pending item;
    {
      std::lock_guard lock(delivery->mutex);
      if (delivery->closed || delivery->pending.empty()) return;
      item = std::move(delivery->pending.front());
      delivery->pending.pop_front();
    }
    AXUIElementRef element = macsim::ax_new_element_handle(delivery->pid, item.element);
    delivery->callback(delivery->observer, element, macsim::cf_constant_string(item.notification.c_str()),
                       item.refcon);
    CFRelease(element);
  }
}

struct AXObserverImpl final : __AXObserver {
  AXObserverImpl(pid_t pid, AXObserverCallback callback) : __AXObserver(AXObserverGetTypeID()) {
    delivery = new Delivery;
    delivery->pid = pid;
    delivery->callback = callback;
    delivery->observer = this;
    CFRunLoopSourceContext context{};
    context.info = delivery;
    context.retain = retainDelivery;
    context.release = releaseDelivery;
    context.perform = performDelivery;
    source = CFRunLoopSourceCreate(nullptr, 0, &context);
    delivery->source = source;
    g_liveObservers.fetch_add(1, std::memory_order_relaxed);
  }

  ~AXObserverImpl() override {
    {
      std::lock_guard lock(registryMutex());
      std::erase_if(registrations(), [this](const Registration& r) { return r.delivery == delivery; });
    }
    {
      std::lock_guard lock(delivery->mutex);
      delivery->closed = true;
      delivery->pending.clear();
    }
    // A callback running on another thread finishes first; on this thread (an observer released
    // by its own callback) the lock is already held and the delivery loop stops at `closed`.
    { std::lock_guard wait(delivery->running); }
    CFRunLoopSourceInvalidate(source);
    CFRelease(source);
    delivery->release();
    g_liveObservers.fetch_sub(1, std::memory_order_relaxed);
  }

  Delivery* delivery = nullptr;
  CFRunLoopSourceRef source = nullptr;
};

AXObserverImpl* impl(AXObserverRef observer) { return dynamic_cast<AXObserverImpl*>(observer); }

// Queues the notification on every observer of `pid` registered for it on `source` or on the
// application element `application`; an observer registered on both hears it once, with the refcon
// of its registration on `source`.
void post(pid_t pid, AXElementId application, AXElementId source, AXElementId element,
          const std::string& notification) {
  std::vector<std::pair<Delivery*, void*>> targets;
  {
    std::lock_guard lock(registryMutex());
    for (const Registration& r : registrations()) {
      if (r.delivery->pid != pid || r.notification != notification) continue;
      const bool onSource = r.element == source;
      if (!onSource && (application == 0 || r.element != application)) continue;
      auto known = std::find_if(targets.begin(), targets.end(), [&](auto& t) { return t.first == r.delivery; });
      if (known == targets.end()) {
        r.delivery->retain();
        targets.emplace_back(r.delivery, r.refcon);
      } else if (onSource) {
        known->second = r.refcon;
      }
    }
  }
  for (auto& [delivery, refcon] : targets) {
    {
      std::lock_guard lock(delivery->mutex);
      if (!delivery->closed) {
        delivery->pending.push_back({element, notification, refcon});
        CFRunLoopSourceSignal(delivery->source);
      }
    }
    delivery->release();
  }
}

void forgetRegistrationsOn(const std::vector<AXElementId>& elements) {
  std::lock_guard lock(registryMutex());
  std::erase_if(registrations(), [&](const Registration& r) {
    return std::find(elements.begin(), elements.end(), r.element) != elements.end();
  });
}

bool hasRegistrationOn(AXElementId element) {
  std::lock_guard lock(registryMutex());
  return std::any_of(registrations().begin(), registrations().end(),
                     [element](const Registration& r) { return r.element == element; });
}

// The element a registration call names, checked as every element call checks it.
AXError registrationTarget(AXObserverImpl* observer, AXUIElementRef element, CFStringRef notification,
                           AXElementId& id) {
  if (!observer || !element || !notification) return kAXErrorIllegalArgument;
  pid_t pid = 0;
  if (AXUIElementGetPid(element, &pid) != kAXErrorSuccess) return kAXErrorIllegalArgument;
  if (!macsim::permissions().accessibility()) return kAXErrorAPIDisabled;
  id = macsim::ax_element_id(element);
  if (id == 0 || !accessibility_tree().exists(id)) return kAXErrorInvalidUIElement;
  if (pid != observer->delivery->pid) return kAXErrorIllegalArgument;
  return kAXErrorSuccess;
}

}  // namespace

CFTypeID AXObserverGetTypeID() {
  static const CFTypeID id = macsim::cf_register_type("AXObserver");
  return id;
}

AXError AXObserverCreate(pid_t application, AXObserverCallback callback, AXObserverRef* outObserver) {
  if (!callback || !outObserver) return kAXErrorIllegalArgument;
  if (auto fault = macsim::fault_point("AXObserverCreate"); fault.is_status() || fault.is_null())
    return fault.is_status() ? fault.status() : kAXErrorFailure;
  if (application <= 0) return kAXErrorIllegalArgument;
  *outObserver = new AXObserverImpl(application, callback);
  return kAXErrorSuccess;
}

AXError AXObserverAddNotification(AXObserverRef observer, AXUIElementRef element, CFStringRef notification,
                                  void* refcon) {
  if (auto fault = macsim::fault_point("AXObserverAddNotification"); fault.is_status()) return fault.status();
  AXObserverImpl* target = impl(observer);
  AXElementId id = 0;
  if (AXError error = registrationTarget(target, element, notification, id)) return error;
  const std::string name = macsim::cf_string(notification);
  std::lock_guard lock(registryMutex());
  for (const Registration& r : registrations())
    if (r.delivery == target->delivery && r.element == id && r.notification == name)
      return kAXErrorNotificationAlreadyRegistered;
  registrations().push_back({target->delivery, id, name, refcon});
  return kAXErrorSuccess;
}

AXError AXObserverRemoveNotification(AXObserverRef observer, AXUIElementRef element, CFStringRef notification) {
  AXObserverImpl* target = impl(observer);
  if (!target || !element || !notification) return kAXErrorIllegalArgument;
  const AXElementId id = macsim::ax_element_id(element);
  const std::string name = macsim::cf_string(notification);
  std::lock_guard lock(registryMutex());
  auto& items = registrations();
  auto it = std::find_if(items.begin(), items.end(), [&](const Registration& r) {
    return r.delivery == target->delivery && r.element == id && r.notification == name;
  });
  if (it == items.end()) return kAXErrorNotificationNotRegistered;
  items.erase(it);
  return kAXErrorSuccess;
}

CFRunLoopSourceRef AXObserverGetRunLoopSource(AXObserverRef observer) {
  AXObserverImpl* target = impl(observer);
  return target ? target->source : nullptr;
}

namespace macsim {

void ax_post_notification(pid_t pid, AXElementId source, AXElementId element, const std::string& notification) {
  post(pid, accessibility_tree().applicationOf(pid), source, element, notification);
}

void ax_focus_window(AXElementId window) {
  auto& tree = accessibility_tree();
  const pid_t pid = tree.ownerOf(window);
  const AXElementId application = tree.applicationOf(pid);
  if (pid == 0 || application == 0) return;
  tree.setAttribute(application, "AXFocusedWindow", AXAttributeValue::elementRef(window));
  post(pid, application, application, window, "AXFocusedWindowChanged");
}

void ax_set_window_frame(AXElementId window, double x, double y, double width, double height) {
  auto& tree = accessibility_tree();
  const pid_t pid = tree.ownerOf(window);
  if (pid == 0) return;
  auto position = tree.attribute(window, "AXPosition");
  auto size = tree.attribute(window, "AXSize");
  const bool moved = !position || position->geometry[0] != x || position->geometry[1] != y;
  const bool resized = !size || size->geometry[2] != width || size->geometry[3] != height;
  tree.setAttribute(window, "AXPosition", AXAttributeValue::point(x, y));
  tree.setAttribute(window, "AXSize", AXAttributeValue::size(width, height));
  tree.setAttribute(window, "AXFrame", AXAttributeValue::rect(x, y, width, height));
  const AXElementId application = tree.applicationOf(pid);
  if (moved) post(pid, application, window, window, "AXWindowMoved");
  if (resized) post(pid, application, window, window, "AXWindowResized");
}

void ax_set_window_title(AXElementId window, const std::string& title) {
  auto& tree = accessibility_tree();
  const pid_t pid = tree.ownerOf(window);
  if (pid == 0) return;
  tree.setAttribute(window, "AXTitle", AXAttributeValue::text(title));
  post(pid, tree.applicationOf(pid), window, window, "AXTitleChanged");
}

AXElementId ax_open_window(pid_t pid, double x, double y, double width, double height, const std::string& title) {
  auto& tree = accessibility_tree();
  const AXElementId window = tree.addWindow(pid, x, y, width, height, title);
  const AXElementId application = tree.applicationOf(pid);
  post(pid, application, application, window, "AXWindowCreated");
  return window;
}

void ax_close_window(AXElementId window) {
  auto& tree = accessibility_tree();
  const pid_t pid = tree.ownerOf(window);
  if (pid == 0) return;
  const AXElementId application = tree.applicationOf(pid);
  tree.removeElement(window);
  post(pid, application, window, window, "AXUIElementDestroyed");
  forgetRegistrationsOn({window});
}

void ax_process_quit(pid_t pid) {
  auto& tree = accessibility_tree();
  const std::vector<AXElementId> elements = tree.elementsOf(pid);
  for (AXElementId element : elements) tree.removeElement(element);
  // Only elements someone registered for are announced: the application element among them.
  for (AXElementId element : elements)
    if (hasRegistrationOn(element)) post(pid, 0, element, element, "AXUIElementDestroyed");
  forgetRegistrationsOn(elements);
}

long ax_live_observer_count() { return g_liveObservers.load(std::memory_order_relaxed); }

long ax_registration_count() {
  std::lock_guard lock(registryMutex());
  return static_cast<long>(registrations().size());
}

}  // namespace macsim
