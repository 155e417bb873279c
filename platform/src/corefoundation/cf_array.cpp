#include "cf_types.h"

const CFArrayCallBacks kCFTypeArrayCallBacks{};

CFArrayImpl::CFArrayImpl(bool isMutable) : __CFArray(CFArrayGetTypeID()), isMutable(isMutable) {}

CFArrayImpl::~CFArrayImpl() {
  for (CFTypeRef value : values) CFRelease(value);
}

bool CFArrayImpl::equals(const CFObject& other) const {
  const auto& array = static_cast<const CFArrayImpl&>(other);
  if (values.size() != array.values.size()) return false;
  for (size_t i = 0; i < values.size(); ++i)
    if (!CFEqual(values[i], array.values[i])) return false;
  return true;
}

CFHashCode CFArrayImpl::hash() const { return values.size(); }

namespace {

const CFArrayImpl* as_array(CFArrayRef array, const char* function) {
  return macsim::cf_cast<CFArrayImpl>(array, CFArrayGetTypeID(), function);
}

CFArrayImpl* as_mutable_array(CFMutableArrayRef array, const char* function) {
  return macsim::cf_cast_mutable<CFArrayImpl>(array, CFArrayGetTypeID(), function);
}

void check_index(const CFArrayImpl* array, CFIndex index, CFIndex limit, const char* function) {
  if (index < 0 || index > limit)
    macsim::fatal("%s: index %ld out of bounds (count %zu)", function, index, array->values.size());
}

}  // namespace

CFTypeID CFArrayGetTypeID() {
  static const CFTypeID id = macsim::cf_register_type("CFArray");
  return id;
}

CFArrayRef CFArrayCreate(CFAllocatorRef, const CFTypeRef* values, CFIndex count, const CFArrayCallBacks*) {
  if (count < 0 || (!values && count > 0)) return nullptr;
  auto* array = new CFArrayImpl(false);
  for (CFIndex i = 0; i < count; ++i) {
    if (!values[i]) macsim::fatal("CFArrayCreate: NULL value at index %ld", i);
    array->values.push_back(CFRetain(values[i]));
  }
  return array;
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex, const CFArrayCallBacks*) { return new CFArrayImpl(true); }

CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef, CFIndex, CFArrayRef source) {
  auto* array = new CFArrayImpl(true);
  for (CFTypeRef value : as_array(source, "CFArrayCreateMutableCopy")->values) array->values.push_back(CFRetain(value));
  return array;
}

CFIndex CFArrayGetCount(CFArrayRef array) {
  return static_cast<CFIndex>(as_array(array, "CFArrayGetCount")->values.size());
}

CFTypeRef CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index) {
  const auto* a = as_array(array, "CFArrayGetValueAtIndex");
  check_index(a, index, static_cast<CFIndex>(a->values.size()) - 1, "CFArrayGetValueAtIndex");
  return a->values[static_cast<size_t>(index)];
}

Boolean CFArrayContainsValue(CFArrayRef array, CFRange range, CFTypeRef value) {
  const auto* a = as_array(array, "CFArrayContainsValue");
  const auto count = static_cast<CFIndex>(a->values.size());
  if (range.location < 0 || range.length < 0 || range.location + range.length > count)
    macsim::fatal("CFArrayContainsValue: range out of bounds");
  for (CFIndex i = range.location; i < range.location + range.length; ++i)
    if (CFEqual(a->values[static_cast<size_t>(i)], value)) return true;
  return false;
}

void CFArrayAppendValue(CFMutableArrayRef array, CFTypeRef value) {
  auto* a = as_mutable_array(array, "CFArrayAppendValue");
  if (!value) macsim::fatal("CFArrayAppendValue: NULL value");
  a->values.push_back(CFRetain(value));
}

void CFArrayInsertValueAtIndex(CFMutableArrayRef array, CFIndex index, CFTypeRef value) {
  auto* a = as_mutable_array(array, "CFArrayInsertValueAtIndex");
  check_index(a, index, static_cast<CFIndex>(a->values.size()), "CFArrayInsertValueAtIndex");
  if (!value) macsim::fatal("CFArrayInsertValueAtIndex: NULL value");
  a->values.insert(a->values.begin() + index, CFRetain(value));
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex index) {
  auto* a = as_mutable_array(array, "CFArrayRemoveValueAtIndex");
  check_index(a, index, static_cast<CFIndex>(a->values.size()) - 1, "CFArrayRemoveValueAtIndex");
  CFTypeRef removed = a->values[static_cast<size_t>(index)];
  a->values.erase(a->values.begin() + index);
  CFRelease(removed);
}

void CFArrayRemoveAllValues(CFMutableArrayRef array) {
  auto* a = as_mutable_array(array, "CFArrayRemoveAllValues");
  auto removed = std::move(a->values);
  a->values.clear();
  for (CFTypeRef value : removed) CFRelease(value);
}
