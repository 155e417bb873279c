#include "image_hash.h"

#include <cstdio>

namespace pointerscope {

uint32_t Djb2(const uint8_t* bytes, size_t length) {
  constexpr uint32_t kSeed = 5381;
  uint32_t hash = kSeed;
  for (size_t i = 0; i < length; ++i) hash = hash * 33 + bytes[i];  // wraps modulo 2^32
  return hash;
}

std::string PrintedHash(uint32_t hash) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", hash);
  return text;
}

}  // namespace pointerscope
