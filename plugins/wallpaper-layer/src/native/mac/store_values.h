// Reading values of an untrusted property list: a value of another type than expected counts as
// absent, and recursion over nested collections is bounded.
#pragma once

#include <string>
#include <vector>

#include "macsim/corefoundation.h"

namespace deskanchor {

// The value under `key` when it has the type `type`, else nullptr. `dictionary` may be nullptr.
CFTypeRef ValueOfType(CFTypeRef dictionary, const char* key, CFTypeID type);
CFDictionaryRef DictionaryAt(CFTypeRef dictionary, const char* key);
CFArrayRef ArrayAt(CFTypeRef dictionary, const char* key);
CFStringRef StringAt(CFTypeRef dictionary, const char* key);
bool IsA(CFTypeRef value, CFTypeID type);

// The first element of the record's "Desktop" (else "Linked") dictionary's "Content" "Choices"
// array, of whatever type; nullptr when any step is missing or of the wrong type.
CFTypeRef ChoiceIn(CFTypeRef record);

// Beyond these, collection stops: a crafted configuration cannot exhaust the stack or memory.
inline constexpr int kCollectMaxDepth = 64;
inline constexpr size_t kCollectMaxStrings = 4096;

// Appends every string in `value`, depth first (array elements in order, dictionary values in
// the dictionary's order, keys not collected).
void CollectStrings(CFTypeRef value, std::vector<std::string>& strings);

}  // namespace deskanchor
