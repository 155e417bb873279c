// CoreFoundation property lists, XML and binary, parsed with libplist into the platform's values:
// dictionary, array, string, data, date, number (integers and reals), boolean.
//
// The input is untrusted (files that other programs write): nesting deeper than
// kCFPropertyListMaxDepth, more than kCFPropertyListMaxObjects values in all, or input longer than
// kCFPropertyListMaxBytes is refused as a whole, as is anything libplist does not accept.
#pragma once

#include "macsim/corefoundation.h"

using CFPropertyListRef = CFTypeRef;

enum CFPropertyListFormat : CFIndex {
  kCFPropertyListOpenStepFormat = 1,
  kCFPropertyListXMLFormat_v1_0 = 100,
  kCFPropertyListBinaryFormat_v1_0 = 200,
};
enum : CFOptionFlags { kCFPropertyListImmutable = 0 };

inline constexpr int kCFPropertyListMaxDepth = 128;
inline constexpr CFIndex kCFPropertyListMaxObjects = 1 << 20;
inline constexpr CFIndex kCFPropertyListMaxBytes = 64 << 20;

// The property list (+1), or NULL with *error (when given) set to a +1 string saying why. Fault
// point "CFPropertyListCreateWithData".
MACSIM_API CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef data, CFOptionFlags options,
                                                          CFPropertyListFormat* format, CFStringRef* error);
