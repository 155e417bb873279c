// The request frame on standard input: a little-endian unsigned 32-bit sample count, then that
// many little-endian 32-bit floats (16 kHz mono).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace voxlet {

inline constexpr uint32_t kMaxSampleCount = 1'920'000;  // 120 s at 16 kHz
inline constexpr uint64_t kHeaderBytes = 4;
inline constexpr uint64_t kBytesPerSample = 4;

uint32_t sampleCountFromHeader(std::span<const uint8_t, kHeaderBytes> header);

// Payload bytes of a count already checked against kMaxSampleCount, computed in 64 bits.
inline uint64_t payloadBytes(uint32_t sampleCount) { return uint64_t{sampleCount} * kBytesPerSample; }

std::vector<float> samplesFromPayload(std::span<const uint8_t> payload);

}  // namespace voxlet
