// Checks made on an untrusted property list before libplist sees it. libplist parses nesting by
// recursion (a deep file overflows the stack) and expands a binary list's shared references into
// copies (a small file can describe billions of values), so depth and the expanded count are
// measured here first, without recursion deeper than the limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace macsim {

struct PlistLimits {
  int maxDepth;
  size_t maxObjects;
  size_t maxBytes;  // string and data bytes of the expanded list
};

// True when the binary property list ("bplist00...") is well-formed enough to walk and stays
// within the limits once expanded; false for anything else.
bool binary_plist_within_limits(std::span<const uint8_t> bytes, PlistLimits limits);

// True when the XML property list's element nesting stays within maxDepth (comments, processing
// instructions, CDATA and quoted attribute values are skipped, so they cannot hide tags).
bool xml_plist_within_limits(std::span<const uint8_t> bytes, PlistLimits limits);

}  // namespace macsim
