#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "cf_types.h"

namespace {

bool is_float_type(CFNumberType type) {
  switch (type) {
    case kCFNumberFloat32Type:
    case kCFNumberFloat64Type:
    case kCFNumberFloatType:
    case kCFNumberDoubleType:
    case kCFNumberCGFloatType:
      return true;
    default:
      return false;
  }
}

// Byte width of an integer type, 0 for an unknown type.
size_t integer_width(CFNumberType type) {
  switch (type) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
      return 1;
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
      return 2;
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
      return 4;
    case kCFNumberSInt64Type:
    case kCFNumberLongType:
    case kCFNumberLongLongType:
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType:
      return 8;
    default:
      return 0;
  }
}

bool is_float32(CFNumberType type) { return type == kCFNumberFloat32Type || type == kCFNumberFloatType; }

template <class T>
bool store_integer(int64_t value, void* out) {
  const T narrowed = static_cast<T>(value);
  std::memcpy(out, &narrowed, sizeof narrowed);
  return static_cast<int64_t>(narrowed) == value;
}

bool store_integer(int64_t value, size_t width, void* out) {
  switch (width) {
    case 1:
      return store_integer<int8_t>(value, out);
    case 2:
      return store_integer<int16_t>(value, out);
    case 4:
      return store_integer<int32_t>(value, out);
    default:
      return store_integer<int64_t>(value, out);
  }
}

}  // namespace

CFNumberImpl::CFNumberImpl(CFNumberType type, int64_t integer)
    : __CFNumber(CFNumberGetTypeID()), type(type), isFloat(false), integer(integer), real(static_cast<double>(integer)) {}

CFNumberImpl::CFNumberImpl(CFNumberType type, double real)
    : __CFNumber(CFNumberGetTypeID()), type(type), isFloat(true), integer(0), real(real) {}

bool CFNumberImpl::equals(const CFObject& other) const {
  const auto& number = static_cast<const CFNumberImpl&>(other);
  if (!isFloat && !number.isFloat) return integer == number.integer;
  return real == number.real;
}

CFHashCode CFNumberImpl::hash() const {
  // Equal numbers must hash alike whichever way they were stored.
  if (!isFloat || (std::trunc(real) == real && std::fabs(real) < 9.2e18))
    return std::hash<int64_t>{}(isFloat ? static_cast<int64_t>(real) : integer);
  return std::hash<double>{}(real);
}

CFTypeID CFNumberGetTypeID() {
  static const CFTypeID id = macsim::cf_register_type("CFNumber");
  return id;
}

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value) {
  if (!value) return nullptr;
  if (is_float_type(type)) {
    if (is_float32(type)) {
      float f;
      std::memcpy(&f, value, sizeof f);
      return new CFNumberImpl(type, static_cast<double>(f));
    }
    double d;
    std::memcpy(&d, value, sizeof d);
    return new CFNumberImpl(type, d);
  }
  switch (integer_width(type)) {
    case 1: return new CFNumberImpl(type, int64_t{*static_cast<const int8_t*>(value)});
    case 2: { int16_t v; std::memcpy(&v, value, sizeof v); return new CFNumberImpl(type, int64_t{v}); }
    case 4: { int32_t v; std::memcpy(&v, value, sizeof v); return new CFNumberImpl(type, int64_t{v}); }
    case 8: { int64_t v; std::memcpy(&v, value, sizeof v); return new CFNumberImpl(type, v); }
    default: return nullptr;
  }
}

CFNumberType CFNumberGetType(CFNumberRef number) {
  return macsim::cf_cast<CFNumberImpl>(number, CFNumberGetTypeID(), "CFNumberGetType")->type;
}

Boolean CFNumberIsFloatType(CFNumberRef number) {
  return macsim::cf_cast<CFNumberImpl>(number, CFNumberGetTypeID(), "CFNumberIsFloatType")->isFloat;
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* valuePtr) {
  const auto* n = macsim::cf_cast<CFNumberImpl>(number, CFNumberGetTypeID(), "CFNumberGetValue");
  if (!valuePtr) return false;
  if (is_float_type(type)) {
    if (is_float32(type)) {
      const float f = static_cast<float>(n->real);
      std::memcpy(valuePtr, &f, sizeof f);
      return static_cast<double>(f) == n->real || std::isnan(n->real);
    }
    std::memcpy(valuePtr, &n->real, sizeof n->real);
    constexpr int64_t kExactInDouble = int64_t{1} << 53;
    return n->isFloat || (n->integer <= kExactInDouble && n->integer >= -kExactInDouble);
  }
  const size_t width = integer_width(type);
  if (width == 0) return false;
  if (!n->isFloat) return store_integer(n->integer, width, valuePtr);
  // A real value converts by truncation toward zero, saturating outside int64.
  const double clamped = std::isnan(n->real) ? 0.0
                         : std::clamp(n->real, -9.223372036854775e18, 9.223372036854775e18);
  const auto truncated = static_cast<int64_t>(clamped);
  const bool fits = store_integer(truncated, width, valuePtr);
  return fits && static_cast<double>(truncated) == n->real;
}

// ---- booleans ----

CFBooleanImpl::CFBooleanImpl(bool value) : __CFBoolean(CFBooleanGetTypeID(), Immortal{}), value(value) {}

CFTypeID CFBooleanGetTypeID() {
  static const CFTypeID id = macsim::cf_register_type("CFBoolean");
  return id;
}

const CFBooleanRef kCFBooleanTrue = new CFBooleanImpl(true);
const CFBooleanRef kCFBooleanFalse = new CFBooleanImpl(false);

Boolean CFBooleanGetValue(CFBooleanRef boolean) {
  return macsim::cf_cast<CFBooleanImpl>(boolean, CFBooleanGetTypeID(), "CFBooleanGetValue")->value;
}
