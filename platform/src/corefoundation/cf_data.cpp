#include <algorithm>
#include <cstring>
#include <string_view>

#include "cf_types.h"

CFDataImpl::CFDataImpl(std::vector<uint8_t> bytes, bool isMutable)
    : __CFData(CFDataGetTypeID()), bytes(std::move(bytes)), isMutable(isMutable) {}

bool CFDataImpl::equals(const CFObject& other) const { return bytes == static_cast<const CFDataImpl&>(other).bytes; }

CFHashCode CFDataImpl::hash() const {
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

CFTypeID CFDataGetTypeID() {
  static const CFTypeID id = macsim::cf_register_type("CFData");
  return id;
}

CFDataRef CFDataCreate(CFAllocatorRef, const uint8_t* bytes, CFIndex length) {
  if (length < 0 || (!bytes && length > 0)) return nullptr;
  return new CFDataImpl(std::vector<uint8_t>(bytes, bytes + length), false);
}

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex) { return new CFDataImpl({}, true); }

const uint8_t* CFDataGetBytePtr(CFDataRef data) {
  return macsim::cf_cast<CFDataImpl>(data, CFDataGetTypeID(), "CFDataGetBytePtr")->bytes.data();
}

uint8_t* CFDataGetMutableBytePtr(CFMutableDataRef data) {
  return macsim::cf_cast_mutable<CFDataImpl>(data, CFDataGetTypeID(), "CFDataGetMutableBytePtr")->bytes.data();
}

CFIndex CFDataGetLength(CFDataRef data) {
  return static_cast<CFIndex>(macsim::cf_cast<CFDataImpl>(data, CFDataGetTypeID(), "CFDataGetLength")->bytes.size());
}

void CFDataAppendBytes(CFMutableDataRef data, const uint8_t* bytes, CFIndex length) {
  auto* d = macsim::cf_cast_mutable<CFDataImpl>(data, CFDataGetTypeID(), "CFDataAppendBytes");
  if (length <= 0 || !bytes) return;
  d->bytes.insert(d->bytes.end(), bytes, bytes + length);
}

void CFDataSetLength(CFMutableDataRef data, CFIndex length) {
  auto* d = macsim::cf_cast_mutable<CFDataImpl>(data, CFDataGetTypeID(), "CFDataSetLength");
  d->bytes.resize(static_cast<size_t>(std::max<CFIndex>(length, 0)), 0);
}
