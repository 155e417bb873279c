// CoreFoundation stand-in: one reference-counted object base (macsim::CFObject) and the value types
// that dictionary-shaped platform answers are made of. Ownership follows the platform's rules:
// functions named Create or Copy return a +1 reference the caller releases; Get functions do not.
//
// A facade adds its own CF type by deriving from macsim::CFObject and taking a type id from
// macsim::cf_register_type once; the public header may declare just the shell and keep the layout
// in the facade's sources:
//
//   MACSIM_CF_TYPE(__AXUIElement);                      // header
//   using AXUIElementRef = const __AXUIElement*;
//   struct AXUIElementImpl final : __AXUIElement {      // source
//     AXUIElementImpl() : __AXUIElement(AXUIElementGetTypeID()) {}
//   };
//   CFTypeID AXUIElementGetTypeID() { static const CFTypeID id = macsim::cf_register_type("AXUIElement"); return id; }
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "macsim/export.h"

using Boolean = unsigned char;
using CFIndex = long;
using CFTypeID = unsigned long;
using CFHashCode = unsigned long;
using CFOptionFlags = unsigned long;
using CFTimeInterval = double;
using CFAbsoluteTime = double;  // seconds since 2001-01-01 00:00:00 UTC
using UniChar = uint16_t;

namespace macsim {

// Base of every CF object. Reference counting is atomic; the object is deleted when the last
// reference goes. Constants (kCFBooleanTrue, CFSTR literals, run-loop modes) are immortal: they
// ignore retain and release and are not counted as live objects.
class MACSIM_API CFObject {
 public:
  struct Immortal {};

  explicit CFObject(CFTypeID type);
  CFObject(CFTypeID type, Immortal);
  CFObject(const CFObject&) = delete;
  CFObject& operator=(const CFObject&) = delete;
  virtual ~CFObject();

  CFTypeID typeID() const { return type_; }
  bool immortal() const { return immortal_; }
  void retain() const;
  void release() const;
  CFIndex retainCount() const;

  // Value equality and hash for CFEqual / CFHash (dictionary keys). Default: identity.
  virtual bool equals(const CFObject& other) const { return this == &other; }
  virtual CFHashCode hash() const { return reinterpret_cast<CFHashCode>(this); }

 private:
  const CFTypeID type_;
  const bool immortal_;
  mutable std::atomic<CFIndex> refs_{1};
};

// A new type id for a facade's own CF type; the name is what CFCopyTypeIDDescription reports.
MACSIM_API CFTypeID cf_register_type(const char* name);

// Number of CF objects alive in the process (immortal constants excluded): tests compare it before
// and after an operation to prove that every Create/Copy was released.
MACSIM_API long cf_live_count();

}  // namespace macsim

using CFTypeRef = const macsim::CFObject*;

// Each CF type is a distinct class derived from CFObject, so that a CFStringRef converts to a
// CFTypeRef and not to a CFNumberRef. The layouts live with the implementation.
#define MACSIM_CF_TYPE(name)              \
  struct name : macsim::CFObject {        \
   protected:                             \
    using macsim::CFObject::CFObject;     \
  }
MACSIM_CF_TYPE(__CFString);
MACSIM_CF_TYPE(__CFNumber);
MACSIM_CF_TYPE(__CFBoolean);
MACSIM_CF_TYPE(__CFData);
MACSIM_CF_TYPE(__CFArray);
MACSIM_CF_TYPE(__CFDictionary);
MACSIM_CF_TYPE(__CFUUID);
MACSIM_CF_TYPE(__CFDate);
struct __CFAllocator;
using CFStringRef = const __CFString*;
using CFMutableStringRef = __CFString*;
using CFNumberRef = const __CFNumber*;
using CFBooleanRef = const __CFBoolean*;
using CFDataRef = const __CFData*;
using CFMutableDataRef = __CFData*;
using CFArrayRef = const __CFArray*;
using CFMutableArrayRef = __CFArray*;
using CFDictionaryRef = const __CFDictionary*;
using CFMutableDictionaryRef = __CFDictionary*;
using CFUUIDRef = const __CFUUID*;
using CFDateRef = const __CFDate*;
using CFAllocatorRef = const __CFAllocator*;  // accepted and ignored: there is one allocator

inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

struct CFRange {
  CFIndex location;
  CFIndex length;
};
inline CFRange CFRangeMake(CFIndex location, CFIndex length) { return {location, length}; }

enum : CFIndex { kCFNotFound = -1 };

// ---- every type ----
MACSIM_API CFTypeRef CFRetain(CFTypeRef object);
MACSIM_API void CFRelease(CFTypeRef object);  // NULL aborts, as on the platform
MACSIM_API CFIndex CFGetRetainCount(CFTypeRef object);
MACSIM_API CFTypeID CFGetTypeID(CFTypeRef object);
MACSIM_API Boolean CFEqual(CFTypeRef a, CFTypeRef b);
MACSIM_API CFHashCode CFHash(CFTypeRef object);
MACSIM_API CFStringRef CFCopyTypeIDDescription(CFTypeID type);

// ---- strings (UTF-8 inside; lengths count UTF-16 units, as on the platform) ----
using CFStringEncoding = uint32_t;
inline constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;
inline constexpr CFStringEncoding kCFStringEncodingASCII = 0x0600;

enum CFComparisonResult : CFIndex { kCFCompareLessThan = -1, kCFCompareEqualTo = 0, kCFCompareGreaterThan = 1 };

MACSIM_API CFTypeID CFStringGetTypeID();
MACSIM_API CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding);
MACSIM_API CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const uint8_t* bytes, CFIndex length,
                                               CFStringEncoding encoding, Boolean isExternalRepresentation);
MACSIM_API CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef text);
MACSIM_API CFIndex CFStringGetLength(CFStringRef text);
MACSIM_API CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
// False when the buffer (terminating NUL included) is too small or the encoding cannot hold the text.
MACSIM_API Boolean CFStringGetCString(CFStringRef text, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
// The UTF-8 text when the encoding is UTF-8 (always available here); NULL otherwise.
MACSIM_API const char* CFStringGetCStringPtr(CFStringRef text, CFStringEncoding encoding);
MACSIM_API CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags options);
MACSIM_API Boolean CFStringHasPrefix(CFStringRef text, CFStringRef prefix);
MACSIM_API Boolean CFStringHasSuffix(CFStringRef text, CFStringRef suffix);

// ---- numbers ----
enum CFNumberType : CFIndex {
  kCFNumberSInt8Type = 1,
  kCFNumberSInt16Type = 2,
  kCFNumberSInt32Type = 3,
  kCFNumberSInt64Type = 4,
  kCFNumberFloat32Type = 5,
  kCFNumberFloat64Type = 6,
  kCFNumberCharType = 7,
  kCFNumberShortType = 8,
  kCFNumberIntType = 9,
  kCFNumberLongType = 10,
  kCFNumberLongLongType = 11,
  kCFNumberFloatType = 12,
  kCFNumberDoubleType = 13,
  kCFNumberCFIndexType = 14,
  kCFNumberNSIntegerType = 15,
  kCFNumberCGFloatType = 16,
};
MACSIM_API CFTypeID CFNumberGetTypeID();
MACSIM_API CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value);
MACSIM_API CFNumberType CFNumberGetType(CFNumberRef number);
MACSIM_API Boolean CFNumberIsFloatType(CFNumberRef number);
// Converts to the requested type; false when the conversion lost information (the value is still
// written, truncated or rounded, as on the platform).
MACSIM_API Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* valuePtr);

// ---- booleans ----
MACSIM_API CFTypeID CFBooleanGetTypeID();
MACSIM_API extern const CFBooleanRef kCFBooleanTrue;
MACSIM_API extern const CFBooleanRef kCFBooleanFalse;
MACSIM_API Boolean CFBooleanGetValue(CFBooleanRef boolean);

// ---- data ----
MACSIM_API CFTypeID CFDataGetTypeID();
MACSIM_API CFDataRef CFDataCreate(CFAllocatorRef, const uint8_t* bytes, CFIndex length);
MACSIM_API CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex capacity);
MACSIM_API const uint8_t* CFDataGetBytePtr(CFDataRef data);
MACSIM_API uint8_t* CFDataGetMutableBytePtr(CFMutableDataRef data);
MACSIM_API CFIndex CFDataGetLength(CFDataRef data);
MACSIM_API void CFDataAppendBytes(CFMutableDataRef data, const uint8_t* bytes, CFIndex length);
MACSIM_API void CFDataSetLength(CFMutableDataRef data, CFIndex length);

// ---- arrays (values are retained while held) ----
struct CFArrayCallBacks {};
MACSIM_API extern const CFArrayCallBacks kCFTypeArrayCallBacks;
MACSIM_API CFTypeID CFArrayGetTypeID();
MACSIM_API CFArrayRef CFArrayCreate(CFAllocatorRef, const CFTypeRef* values, CFIndex count, const CFArrayCallBacks*);
MACSIM_API CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex capacity, const CFArrayCallBacks*);
MACSIM_API CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef, CFIndex capacity, CFArrayRef array);
MACSIM_API CFIndex CFArrayGetCount(CFArrayRef array);
// An index outside the array aborts, as the platform's range check does.
MACSIM_API CFTypeRef CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index);
MACSIM_API Boolean CFArrayContainsValue(CFArrayRef array, CFRange range, CFTypeRef value);
MACSIM_API void CFArrayAppendValue(CFMutableArrayRef array, CFTypeRef value);
MACSIM_API void CFArrayInsertValueAtIndex(CFMutableArrayRef array, CFIndex index, CFTypeRef value);
MACSIM_API void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex index);
MACSIM_API void CFArrayRemoveAllValues(CFMutableArrayRef array);

// ---- dictionaries (keys compared with CFEqual; insertion order is kept) ----
struct CFDictionaryKeyCallBacks {};
struct CFDictionaryValueCallBacks {};
MACSIM_API extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
MACSIM_API extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;
MACSIM_API CFTypeID CFDictionaryGetTypeID();
MACSIM_API CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const CFTypeRef* keys, const CFTypeRef* values,
                                              CFIndex count, const CFDictionaryKeyCallBacks*,
                                              const CFDictionaryValueCallBacks*);
MACSIM_API CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
                                                            const CFDictionaryKeyCallBacks*,
                                                            const CFDictionaryValueCallBacks*);
MACSIM_API CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex capacity,
                                                                CFDictionaryRef dictionary);
MACSIM_API CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary);
// NULL when the key is absent; the value as stored (of whatever type) otherwise.
MACSIM_API CFTypeRef CFDictionaryGetValue(CFDictionaryRef dictionary, CFTypeRef key);
MACSIM_API Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dictionary, CFTypeRef key, CFTypeRef* value);
MACSIM_API Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, CFTypeRef key);
// Fills keys and values (either may be NULL) in insertion order.
MACSIM_API void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, CFTypeRef* keys, CFTypeRef* values);
MACSIM_API void CFDictionarySetValue(CFMutableDictionaryRef dictionary, CFTypeRef key, CFTypeRef value);
MACSIM_API void CFDictionaryAddValue(CFMutableDictionaryRef dictionary, CFTypeRef key, CFTypeRef value);
MACSIM_API void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, CFTypeRef key);
MACSIM_API void CFDictionaryRemoveAllValues(CFMutableDictionaryRef dictionary);

// ---- UUIDs ----
MACSIM_API CFTypeID CFUUIDGetTypeID();
MACSIM_API CFUUIDRef CFUUIDCreate(CFAllocatorRef);  // random (version 4)
MACSIM_API CFUUIDRef CFUUIDCreateFromString(CFAllocatorRef, CFStringRef text);  // NULL when malformed
MACSIM_API CFStringRef CFUUIDCreateString(CFAllocatorRef, CFUUIDRef uuid);    // upper-case 8-4-4-4-12

// ---- dates ----
MACSIM_API CFAbsoluteTime CFAbsoluteTimeGetCurrent();
MACSIM_API CFTypeID CFDateGetTypeID();
MACSIM_API CFDateRef CFDateCreate(CFAllocatorRef, CFAbsoluteTime at);
MACSIM_API CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef date);

namespace macsim {

// An immortal, interned string for a literal; what CFSTR expands to.
MACSIM_API CFStringRef cf_constant_string(const char* text);

// The UTF-8 text of a string (empty for NULL), for C++ code that does not need a buffer.
MACSIM_API std::string cf_string(CFStringRef text);

// Owning handle for a CF reference. adopt() takes over a +1 reference (Create/Copy results);
// retain() adds one (Get results). Copies retain, destruction releases.
template <class Ref>
class CFRef {
 public:
  CFRef() = default;
  static CFRef adopt(Ref ref) { return CFRef(ref); }
  static CFRef retain(Ref ref) {
    if (ref) CFRetain(ref);
    return CFRef(ref);
  }
  CFRef(const CFRef& other) : ref_(other.ref_) {
    if (ref_) CFRetain(ref_);
  }
  CFRef(CFRef&& other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}
  CFRef& operator=(CFRef other) noexcept {
    std::swap(ref_, other.ref_);
    return *this;
  }
  ~CFRef() { reset(); }

  Ref get() const { return ref_; }
  explicit operator bool() const { return ref_ != nullptr; }
  // Gives up ownership without releasing: for handing a +1 reference on.
  [[nodiscard]] Ref detach() { return std::exchange(ref_, nullptr); }
  void reset() {
    if (auto old = std::exchange(ref_, nullptr)) CFRelease(old);
  }

 private:
  explicit CFRef(Ref ref) : ref_(ref) {}
  Ref ref_ = nullptr;
};

}  // namespace macsim

#define CFSTR(literal) (::macsim::cf_constant_string("" literal ""))
