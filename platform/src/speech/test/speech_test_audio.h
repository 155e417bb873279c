// Human recordings shipped with the recogniser's test data: 16 kHz, 16-bit, mono, raw.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace macsim::testing {

inline std::vector<int16_t> readRawRecording(const std::string& name) {
  std::ifstream file(std::string(POCKETSPHINX_TESTDATA_DIR) + "/" + name, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  return samples;
}

}  // namespace macsim::testing
