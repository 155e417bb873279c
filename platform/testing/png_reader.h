// Decodes PNG files with libpng for tests and benchmarks that check what an encoder wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace macsim::testing {

struct DecodedPng {
  size_t width = 0;
  size_t height = 0;
  int colorType = 0;              // the file's PNG colour type
  std::vector<uint8_t> rgba;      // expanded to straight RGBA, rows top to bottom
};

// nullopt when libpng rejects the data.
std::optional<DecodedPng> decode_png(const uint8_t* data, size_t length);

// The bytes of standard, padded base64 text (as addons hand PNGs to JavaScript); decoding stops
// at the first character outside the alphabet.
std::vector<uint8_t> base64_decode(const std::string& text);

}  // namespace macsim::testing
