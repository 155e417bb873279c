// Shared pieces of the program's tests: a scripted-stand-in fixture and request frames in pipes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "macsim/speech.h"
#include "process_values.h"

namespace voxlet::testing {

class ScriptedSpeechTest : public ::testing::Test {
 protected:
  void SetUp() override {
    macsim::speech_script::reset();
    processValues().loggedFormat = true;  // keeps the one format line out of unrelated tests
  }
  void TearDown() override { macsim::speech_script::reset(); }
};

inline void appendHeader(std::string& bytes, uint32_t count) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(count >> shift & 0xFF));
}

inline std::string frame(const std::vector<float>& samples) {
  std::string bytes;
  appendHeader(bytes, static_cast<uint32_t>(samples.size()));
  for (float sample : samples) {
    uint32_t bits;
    std::memcpy(&bits, &sample, 4);
    appendHeader(bytes, bits);
  }
  return bytes;
}

// A pipe whose read end carries `bytes`, written from a thread of its own so that large inputs
// do not block the test.
class InputPipe {
 public:
  explicit InputPipe(std::string bytes) {
    if (pipe(fds_) != 0) throw std::runtime_error("pipe");
    writer_ = std::thread([this, bytes = std::move(bytes)] {
      size_t done = 0;
      while (done < bytes.size()) {
        ssize_t put = write(fds_[1], bytes.data() + done, bytes.size() - done);
        if (put <= 0) break;
        done += static_cast<size_t>(put);
      }
      close(fds_[1]);
    });
  }
  ~InputPipe() {
    close(fds_[0]);  // a writer still blocked fails with EPIPE and ends
    writer_.join();
  }
  int readEnd() const { return fds_[0]; }

 private:
  int fds_[2];
  std::thread writer_;
};

inline std::vector<float> recordingAsFloats(const std::string& name) {
  std::ifstream file(std::string(POCKETSPHINX_TESTDATA_DIR) + "/" + name, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8) /
                 32768.0f;
  return samples;
}

}  // namespace voxlet::testing
