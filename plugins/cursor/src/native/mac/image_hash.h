// The fingerprint of a cursor image: djb2 over its TIFF bytes, printed as eight hex digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pointerscope {

uint32_t Djb2(const uint8_t* bytes, size_t length);
// "%08x": eight lowercase hexadecimal digits.
std::string PrintedHash(uint32_t hash);

}  // namespace pointerscope
