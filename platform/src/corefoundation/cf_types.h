// The layouts of the built-in CF types, shared by the CoreFoundation sources only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "macsim/corefoundation.h"
#include "macsim/fatal.h"

struct CFStringImpl final : __CFString {
  explicit CFStringImpl(std::string text);
  CFStringImpl(std::string text, Immortal);
  bool equals(const CFObject& other) const override;
  CFHashCode hash() const override;
  const std::string utf8;
};

struct CFNumberImpl final : __CFNumber {
  CFNumberImpl(CFNumberType type, int64_t integer);
  CFNumberImpl(CFNumberType type, double real);
  bool equals(const CFObject& other) const override;
  CFHashCode hash() const override;
  const CFNumberType type;
  const bool isFloat;
  const int64_t integer;
  const double real;
};

struct CFBooleanImpl final : __CFBoolean {
  explicit CFBooleanImpl(bool value);
  const bool value;
};

struct CFDataImpl final : __CFData {
  CFDataImpl(std::vector<uint8_t> bytes, bool isMutable);
  bool equals(const CFObject& other) const override;
  CFHashCode hash() const override;
  std::vector<uint8_t> bytes;
  const bool isMutable;
};

// Holds a +1 reference to each value.
struct CFArrayImpl final : __CFArray {
  explicit CFArrayImpl(bool isMutable);
  ~CFArrayImpl() override;
  bool equals(const CFObject& other) const override;
  CFHashCode hash() const override;
  std::vector<CFTypeRef> values;
  const bool isMutable;
};

// Holds a +1 reference to each key and value.
struct CFDictionaryImpl final : __CFDictionary {
  struct Entry {
    CFTypeRef key;
    CFTypeRef value;
  };
  explicit CFDictionaryImpl(bool isMutable);
  ~CFDictionaryImpl() override;
  bool equals(const CFObject& other) const override;
  CFHashCode hash() const override;
  Entry* find(CFTypeRef key);
  const Entry* find(CFTypeRef key) const;
  std::vector<Entry> entries;
  const bool isMutable;
};

struct CFUUIDImpl final : __CFUUID {
  explicit CFUUIDImpl(std::array<uint8_t, 16> bytes);
  bool equals(const CFObject& other) const override;
  CFHashCode hash() const override;
  const std::array<uint8_t, 16> bytes;
};

struct CFDateImpl final : __CFDate {
  explicit CFDateImpl(CFAbsoluteTime at);
  bool equals(const CFObject& other) const override;
  CFHashCode hash() const override;
  const CFAbsoluteTime at;
};

namespace macsim {

// Checked downcast used by every CF accessor: a NULL or an object of another type aborts, as a
// message to the wrong class would on the platform.
template <class T>
const T* cf_cast(CFTypeRef object, CFTypeID expected, const char* function) {
  if (!object) fatal("%s: NULL argument", function);
  if (object->typeID() != expected) fatal("%s: argument of the wrong CF type (%lu)", function, object->typeID());
  return static_cast<const T*>(object);
}

// The same for mutators, which also refuse an immutable collection.
template <class T>
T* cf_cast_mutable(CFTypeRef object, CFTypeID expected, const char* function) {
  auto* typed = const_cast<T*>(cf_cast<T>(object, expected, function));
  if (!typed->isMutable) fatal("%s: mutating an immutable object", function);
  return typed;
}

}  // namespace macsim
