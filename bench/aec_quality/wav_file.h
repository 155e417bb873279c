#pragma once

#include <string>
#include <vector>

namespace aec_quality {

// Mono WAV files: 32-bit float is written; 16-bit PCM and 32-bit float are read.
bool WriteWav(const std::string& path, const std::vector<float>& samples, int rate_hz);
bool ReadWav(const std::string& path, std::vector<float>& samples, int& rate_hz);

}  // namespace aec_quality
