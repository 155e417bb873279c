#include "wav_file.h"

#include <cstdint>
#include <cstring>
#include <fstream>

namespace aec_quality {
namespace {

template <class T>
void Put(std::ofstream& f, T v) {
  f.write(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

bool WriteWav(const std::string& path, const std::vector<float>& samples, int rate_hz) {
  std::ofstream f(path, std::ios::binary);
  if (!f) return false;
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * sizeof(float));
  f.write("RIFF", 4);
  Put<uint32_t>(f, 36 + bytes);
  f.write("WAVEfmt ", 8);
  Put<uint32_t>(f, 16);
  Put<uint16_t>(f, 3);  // IEEE float
  Put<uint16_t>(f, 1);
  Put<uint32_t>(f, static_cast<uint32_t>(rate_hz));
  Put<uint32_t>(f, static_cast<uint32_t>(rate_hz) * 4);
  Put<uint16_t>(f, 4);
  Put<uint16_t>(f, 32);
  f.write("data", 4);
  Put<uint32_t>(f, bytes);
  f.write(reinterpret_cast<const char*>(samples.data()), bytes);
  return static_cast<bool>(f);
}

bool ReadWav(const std::string& path, std::vector<float>& samples, int& rate_hz) {
  std::ifstream f(path, std::ios::binary);
  char id[4];
  uint32_t size = 0;
  if (!f.read(id, 4) || std::memcmp(id, "RIFF", 4) != 0) return false;
  f.read(reinterpret_cast<char*>(&size), 4);
  if (!f.read(id, 4) || std::memcmp(id, "WAVE", 4) != 0) return false;
  uint16_t format = 0, channels = 0, bits = 0;
  while (f.read(id, 4) && f.read(reinterpret_cast<char*>(&size), 4)) {
    if (std::memcmp(id, "fmt ", 4) == 0) {
      std::vector<char> fmt(size);
      f.read(fmt.data(), size);
      std::memcpy(&format, fmt.data(), 2);
      std::memcpy(&channels, fmt.data() + 2, 2);
      std::memcpy(&rate_hz, fmt.data() + 4, 4);
      std::memcpy(&bits, fmt.data() + 14, 2);
    } else if (std::memcmp(id, "data", 4) == 0) {
      if (channels != 1) return false;
      if (format == 3 && bits == 32) {
        samples.resize(size / 4);
        f.read(reinterpret_cast<char*>(samples.data()), size);
      } else if (format == 1 && bits == 16) {
        std::vector<int16_t> pcm(size / 2);
        f.read(reinterpret_cast<char*>(pcm.data()), size);
        samples.resize(pcm.size());
        for (size_t i = 0; i < pcm.size(); ++i) samples[i] = pcm[i] / 32768.f;
      } else {
        return false;
      }
      return static_cast<bool>(f);
    } else {
      f.seekg(size + (size & 1), std::ios::cur);
    }
  }
  return false;
}

}  // namespace aec_quality
