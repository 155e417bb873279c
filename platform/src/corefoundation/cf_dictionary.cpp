#include "cf_types.h"

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks{};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks{};

CFDictionaryImpl::CFDictionaryImpl(bool isMutable) : __CFDictionary(CFDictionaryGetTypeID()), isMutable(isMutable) {}

CFDictionaryImpl::~CFDictionaryImpl() {
  for (const Entry& entry : entries) {
    CFRelease(entry.key);
    CFRelease(entry.value);
  }
}

CFDictionaryImpl::Entry* CFDictionaryImpl::find(CFTypeRef key) {
  return const_cast<Entry*>(static_cast<const CFDictionaryImpl*>(this)->find(key));
}

const CFDictionaryImpl::Entry* CFDictionaryImpl::find(CFTypeRef key) const {
  if (!key) return nullptr;
  for (const Entry& entry : entries)
    if (CFEqual(entry.key, key)) return &entry;
  return nullptr;
}

bool CFDictionaryImpl::equals(const CFObject& other) const {
  const auto& dictionary = static_cast<const CFDictionaryImpl&>(other);
  if (entries.size() != dictionary.entries.size()) return false;
  for (const Entry& entry : entries) {
    const Entry* match = dictionary.find(entry.key);
    if (!match || !CFEqual(entry.value, match->value)) return false;
  }
  return true;
}

CFHashCode CFDictionaryImpl::hash() const { return entries.size(); }

namespace {

const CFDictionaryImpl* as_dictionary(CFDictionaryRef dictionary, const char* function) {
  return macsim::cf_cast<CFDictionaryImpl>(dictionary, CFDictionaryGetTypeID(), function);
}

CFDictionaryImpl* as_mutable_dictionary(CFMutableDictionaryRef dictionary, const char* function) {
  return macsim::cf_cast_mutable<CFDictionaryImpl>(dictionary, CFDictionaryGetTypeID(), function);
}

// Replaces or adds; with replace false an existing key keeps its value (CFDictionaryAddValue).
void store(CFDictionaryImpl* d, CFTypeRef key, CFTypeRef value, bool replace, const char* function) {
  if (!key || !value) macsim::fatal("%s: NULL key or value", function);
  if (auto* entry = d->find(key)) {
    if (!replace) return;
    CFRetain(value);
    CFRelease(entry->value);
    entry->value = value;
    return;
  }
  d->entries.push_back({CFRetain(key), CFRetain(value)});
}

}  // namespace

CFTypeID CFDictionaryGetTypeID() {
  static const CFTypeID id = macsim::cf_register_type("CFDictionary");
  return id;
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const CFTypeRef* keys, const CFTypeRef* values, CFIndex count,
                                   const CFDictionaryKeyCallBacks*, const CFDictionaryValueCallBacks*) {
  if (count < 0 || ((!keys || !values) && count > 0)) return nullptr;
  auto* d = new CFDictionaryImpl(false);
  for (CFIndex i = 0; i < count; ++i) store(d, keys[i], values[i], true, "CFDictionaryCreate");
  return d;
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex, const CFDictionaryKeyCallBacks*,
                                                 const CFDictionaryValueCallBacks*) {
  return new CFDictionaryImpl(true);
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex, CFDictionaryRef source) {
  auto* d = new CFDictionaryImpl(true);
  for (const auto& entry : as_dictionary(source, "CFDictionaryCreateMutableCopy")->entries)
    d->entries.push_back({CFRetain(entry.key), CFRetain(entry.value)});
  return d;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary) {
  return static_cast<CFIndex>(as_dictionary(dictionary, "CFDictionaryGetCount")->entries.size());
}

CFTypeRef CFDictionaryGetValue(CFDictionaryRef dictionary, CFTypeRef key) {
  const auto* entry = as_dictionary(dictionary, "CFDictionaryGetValue")->find(key);
  return entry ? entry->value : nullptr;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dictionary, CFTypeRef key, CFTypeRef* value) {
  const auto* entry = as_dictionary(dictionary, "CFDictionaryGetValueIfPresent")->find(key);
  if (entry && value) *value = entry->value;
  return entry != nullptr;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, CFTypeRef key) {
  return as_dictionary(dictionary, "CFDictionaryContainsKey")->find(key) != nullptr;
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, CFTypeRef* keys, CFTypeRef* values) {
  const auto& entries = as_dictionary(dictionary, "CFDictionaryGetKeysAndValues")->entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (keys) keys[i] = entries[i].key;
    if (values) values[i] = entries[i].value;
  }
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, CFTypeRef key, CFTypeRef value) {
  store(as_mutable_dictionary(dictionary, "CFDictionarySetValue"), key, value, true, "CFDictionarySetValue");
}

void CFDictionaryAddValue(CFMutableDictionaryRef dictionary, CFTypeRef key, CFTypeRef value) {
  store(as_mutable_dictionary(dictionary, "CFDictionaryAddValue"), key, value, false, "CFDictionaryAddValue");
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, CFTypeRef key) {
  auto* d = as_mutable_dictionary(dictionary, "CFDictionaryRemoveValue");
  auto* entry = d->find(key);
  if (!entry) return;
  const CFDictionaryImpl::Entry removed = *entry;
  d->entries.erase(d->entries.begin() + (entry - d->entries.data()));
  CFRelease(removed.key);
  CFRelease(removed.value);
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef dictionary) {
  auto* d = as_mutable_dictionary(dictionary, "CFDictionaryRemoveAllValues");
  auto removed = std::move(d->entries);
  d->entries.clear();
  for (const auto& entry : removed) {
    CFRelease(entry.key);
    CFRelease(entry.value);
  }
}
