#include <chrono>
#include <cstdio>
#include <random>

#include "cf_types.h"

namespace {

// Seconds between the Unix epoch and the platform's reference date, 2001-01-01 00:00:00 UTC.
constexpr double kUnixToReferenceDateSeconds = 978307200.0;

std::array<uint8_t, 16> random_uuid_bytes() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::array<uint8_t, 16> bytes{};
  for (size_t i = 0; i < bytes.size(); i += 8) {
    const uint64_t word = generator();
    for (size_t k = 0; k < 8; ++k) bytes[i + k] = static_cast<uint8_t>(word >> (8 * k));
  }
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return bytes;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

CFUUIDImpl::CFUUIDImpl(std::array<uint8_t, 16> bytes) : __CFUUID(CFUUIDGetTypeID()), bytes(bytes) {}

bool CFUUIDImpl::equals(const CFObject& other) const { return bytes == static_cast<const CFUUIDImpl&>(other).bytes; }

CFHashCode CFUUIDImpl::hash() const {
  CFHashCode h = 0;
  for (uint8_t b : bytes) h = h * 31 + b;
  return h;
}

CFTypeID CFUUIDGetTypeID() {
  static const CFTypeID id = macsim::cf_register_type("CFUUID");
  return id;
}

CFUUIDRef CFUUIDCreate(CFAllocatorRef) { return new CFUUIDImpl(random_uuid_bytes()); }

CFUUIDRef CFUUIDCreateFromString(CFAllocatorRef, CFStringRef text) {
  const std::string s = macsim::cf_string(text);
  if (s.size() != 36) return nullptr;
  std::array<uint8_t, 16> bytes{};
  size_t out = 0;
  for (size_t i = 0; i < s.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (s[i] != '-') return nullptr;
      ++i;
      continue;
    }
    const int high = hex_value(s[i]);
    const int low = hex_value(s[i + 1]);
    if (high < 0 || low < 0) return nullptr;
    bytes[out++] = static_cast<uint8_t>(high * 16 + low);
    i += 2;
  }
  return new CFUUIDImpl(bytes);
}

CFStringRef CFUUIDCreateString(CFAllocatorRef, CFUUIDRef uuid) {
  const auto& b = macsim::cf_cast<CFUUIDImpl>(uuid, CFUUIDGetTypeID(), "CFUUIDCreateString")->bytes;
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
}

// ---- dates ----

CFDateImpl::CFDateImpl(CFAbsoluteTime at) : __CFDate(CFDateGetTypeID()), at(at) {}

bool CFDateImpl::equals(const CFObject& other) const { return at == static_cast<const CFDateImpl&>(other).at; }

CFHashCode CFDateImpl::hash() const { return std::hash<double>{}(at); }

CFAbsoluteTime CFAbsoluteTimeGetCurrent() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(since_epoch).count() - kUnixToReferenceDateSeconds;
}

CFTypeID CFDateGetTypeID() {
  static const CFTypeID id = macsim::cf_register_type("CFDate");
  return id;
}

CFDateRef CFDateCreate(CFAllocatorRef, CFAbsoluteTime at) { return new CFDateImpl(at); }

CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef date) {
  return macsim::cf_cast<CFDateImpl>(date, CFDateGetTypeID(), "CFDateGetAbsoluteTime")->at;
}
