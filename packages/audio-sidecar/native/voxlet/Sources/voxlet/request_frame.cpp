#include "request_frame.h"

#include <bit>

namespace voxlet {

uint32_t sampleCountFromHeader(std::span<const uint8_t, kHeaderBytes> header) {
  return uint32_t{header[0]} | uint32_t{header[1]} << 8 | uint32_t{header[2]} << 16 | uint32_t{header[3]} << 24;
}

std::vector<float> samplesFromPayload(std::span<const uint8_t> payload) {
  std::vector<float> samples;
  samples.reserve(payload.size() / kBytesPerSample);
  for (size_t offset = 0; offset + kBytesPerSample <= payload.size(); offset += kBytesPerSample) {
    const uint8_t* b = payload.data() + offset;
    uint32_t bits = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    samples.push_back(std::bit_cast<float>(bits));
  }
  return samples;
}

}  // namespace voxlet
