// AXUIElement handles and the element calls over the world's accessibility tree.
#include <algorithm>
#include <atomic>
#include <string>

#include "ax_element_handle.h"
#include "macsim/accessibility.h"
#include "macsim/faults.h"

using macsim::accessibility_tree;
using macsim::AXAttributeValue;
using macsim::AXElementId;

namespace {

std::atomic<long> g_liveElements{0};

// An application handle finds its element at each call, so that one made before the application
// gained its element still reaches it.
struct AXUIElementImpl final : __AXUIElement {
  AXUIElementImpl(pid_t pid, AXElementId id, bool application)
      : __AXUIElement(AXUIElementGetTypeID()), pid(pid), id(id), application(application) {
    g_liveElements.fetch_add(1, std::memory_order_relaxed);
  }
  ~AXUIElementImpl() override { g_liveElements.fetch_sub(1, std::memory_order_relaxed); }
  bool equals(const CFObject& other) const override {
    auto* element = dynamic_cast<const AXUIElementImpl*>(&other);
    return element && element->target() == target() && element->pid == pid;
  }
  CFHashCode hash() const override { return static_cast<CFHashCode>(target()) ^ static_cast<CFHashCode>(pid); }
  AXElementId target() const { return application ? accessibility_tree().applicationOf(pid) : id; }

  const pid_t pid;
  const AXElementId id;
  const bool application;
};

const AXUIElementImpl* impl(AXUIElementRef element) { return dynamic_cast<const AXUIElementImpl*>(element); }

AXUIElementRef newElement(pid_t pid, AXElementId id) { return new AXUIElementImpl(pid, id, false); }

// A fresh CF object for a stored value; elements come back as new handles.
CFTypeRef copyValue(const AXAttributeValue& value, pid_t pid) {
  using Kind = AXAttributeValue::Kind;
  switch (value.kind) {
    case Kind::point:
      return AXValueCreate(kAXValueCGPointType, value.geometry.data());
    case Kind::size:
      return AXValueCreate(kAXValueCGSizeType, value.geometry.data() + 2);
    case Kind::rect:
      return AXValueCreate(kAXValueCGRectType, value.geometry.data());
    case Kind::string:
      return CFStringCreateWithCString(nullptr, value.string.c_str(), kCFStringEncodingUTF8);
    case Kind::boolean:
      return value.boolean ? kCFBooleanTrue : kCFBooleanFalse;
    case Kind::number:
      return CFNumberCreate(nullptr, kCFNumberDoubleType, &value.number);
    case Kind::element:
      return value.element == 0 ? nullptr : newElement(pid, value.element);
    case Kind::elements: {
      CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
      for (AXElementId id : value.elements) {
        AXUIElementRef element = newElement(pid, id);
        CFArrayAppendValue(array, element);
        CFRelease(element);
      }
      return array;
    }
  }
  return nullptr;
}

// What a written CF value stores as; nullopt for kinds an attribute cannot hold.
std::optional<AXAttributeValue> storedValue(CFTypeRef value) {
  if (!value) return std::nullopt;
  const CFTypeID type = CFGetTypeID(value);
  if (type == CFBooleanGetTypeID()) return AXAttributeValue::flag(CFBooleanGetValue(static_cast<CFBooleanRef>(value)));
  if (type == CFStringGetTypeID()) return AXAttributeValue::text(macsim::cf_string(static_cast<CFStringRef>(value)));
  if (type == CFNumberGetTypeID()) {
    double number = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &number);
    return AXAttributeValue::numeric(number);
  }
  if (type == AXUIElementGetTypeID()) return AXAttributeValue::elementRef(impl(static_cast<AXUIElementRef>(value))->target());
  if (type == AXValueGetTypeID()) {
    auto axValue = static_cast<AXValueRef>(value);
    double d[4] = {0, 0, 0, 0};
    switch (AXValueGetType(axValue)) {
      case kAXValueCGPointType:
        AXValueGetValue(axValue, kAXValueCGPointType, d);
        return AXAttributeValue::point(d[0], d[1]);
      case kAXValueCGSizeType:
        AXValueGetValue(axValue, kAXValueCGSizeType, d);
        return AXAttributeValue::size(d[0], d[1]);
      case kAXValueCGRectType:
        AXValueGetValue(axValue, kAXValueCGRectType, d);
        return AXAttributeValue::rect(d[0], d[1], d[2], d[3]);
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

// The checks every element call makes before it reaches the tree.
AXError reachable(AXUIElementRef element, AXElementId& id) {
  const AXUIElementImpl* handle = impl(element);
  if (!handle) return kAXErrorIllegalArgument;
  if (!macsim::permissions().accessibility()) return kAXErrorAPIDisabled;
  id = handle->target();
  if (id == 0) return handle->application ? kAXErrorCannotComplete : kAXErrorInvalidUIElement;
  if (!accessibility_tree().exists(id)) return kAXErrorInvalidUIElement;
  return kAXErrorSuccess;
}

}  // namespace

CFTypeID AXUIElementGetTypeID() {
  static const CFTypeID id = macsim::cf_register_type("AXUIElement");
  return id;
}

AXUIElementRef AXUIElementCreateApplication(pid_t pid) {
  if (macsim::fault_point("AXUIElementCreateApplication").is_null()) return nullptr;
  return new AXUIElementImpl(pid, 0, true);
}

AXError AXUIElementGetPid(AXUIElementRef element, pid_t* pid) {
  const AXUIElementImpl* handle = impl(element);
  if (!handle || !pid) return kAXErrorIllegalArgument;
  *pid = handle->pid;
  return kAXErrorSuccess;
}

AXError AXUIElementCopyAttributeValue(AXUIElementRef element, CFStringRef attribute, CFTypeRef* value) {
  if (!attribute || !value) return kAXErrorIllegalArgument;
  if (auto fault = macsim::fault_point("AXUIElementCopyAttributeValue"); fault.is_status()) return fault.status();
  AXElementId id = 0;
  if (AXError error = reachable(element, id)) return error;
  auto stored = accessibility_tree().attribute(id, macsim::cf_string(attribute));
  if (!stored) return kAXErrorAttributeUnsupported;
  CFTypeRef copy = copyValue(*stored, impl(element)->pid);
  if (!copy) return kAXErrorNoValue;
  *value = copy;
  return kAXErrorSuccess;
}

AXError AXUIElementCopyAttributeValues(AXUIElementRef element, CFStringRef attribute, CFIndex index,
                                       CFIndex maxValues, CFArrayRef* values) {
  if (!attribute || !values || index < 0 || maxValues < 0) return kAXErrorIllegalArgument;
  if (auto fault = macsim::fault_point("AXUIElementCopyAttributeValues"); fault.is_status()) return fault.status();
  AXElementId id = 0;
  if (AXError error = reachable(element, id)) return error;
  auto stored = accessibility_tree().attribute(id, macsim::cf_string(attribute));
  if (!stored) return kAXErrorAttributeUnsupported;
  if (stored->kind != AXAttributeValue::Kind::elements) return kAXErrorIllegalArgument;
  const auto& all = stored->elements;
  const size_t begin = std::min(all.size(), static_cast<size_t>(index));
  const size_t end = std::min(all.size(), begin + static_cast<size_t>(maxValues));
  *values = static_cast<CFArrayRef>(
      copyValue(AXAttributeValue::elementList({all.begin() + begin, all.begin() + end}), impl(element)->pid));
  return kAXErrorSuccess;
}

AXError AXUIElementSetAttributeValue(AXUIElementRef element, CFStringRef attribute, CFTypeRef value) {
  if (!attribute || !value) return kAXErrorIllegalArgument;
  if (auto fault = macsim::fault_point("AXUIElementSetAttributeValue"); fault.is_status()) return fault.status();
  AXElementId id = 0;
  if (AXError error = reachable(element, id)) return error;
  auto stored = storedValue(value);
  if (!stored) return kAXErrorIllegalArgument;
  return accessibility_tree().write(id, macsim::cf_string(attribute), std::move(*stored));
}

AXError AXUIElementPerformAction(AXUIElementRef element, CFStringRef action) {
  if (!action) return kAXErrorIllegalArgument;
  if (auto fault = macsim::fault_point("AXUIElementPerformAction"); fault.is_status()) return fault.status();
  AXElementId id = 0;
  if (AXError error = reachable(element, id)) return error;
  return accessibility_tree().perform(id, macsim::cf_string(action));
}

namespace macsim {

AXElementId ax_element_id(AXUIElementRef element) {
  const AXUIElementImpl* handle = impl(element);
  return handle ? handle->target() : 0;
}

AXUIElementRef ax_new_element_handle(pid_t pid, AXElementId id) { return newElement(pid, id); }

long ax_live_element_count() { return g_liveElements.load(std::memory_order_relaxed); }

}  // namespace macsim
