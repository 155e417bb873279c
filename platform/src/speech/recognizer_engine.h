// The pocketsphinx decoder behind the stand-in: the model is loaded once per process and each
// analysis borrows the decoder for one utterance, decoded whole and independently of the ones
// before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace macsim::speech_engine {

inline constexpr double kSampleRate = 16000;  // the model's only rate

bool modelFilesPresent();

// Exclusive use of the decoder for one utterance; ends (and releases the decoder) when destroyed.
class Utterance {
 public:
  virtual ~Utterance() = default;
  virtual void feed(const int16_t* samples, size_t count) = 0;
  virtual std::string partialText() = 0;
  // Ends the utterance and answers its best hypothesis.
  virtual std::string finish() = 0;
};

// Loads the model now rather than at the first utterance; false when it cannot be loaded.
bool loadModel();

// nullptr when the model cannot be loaded. Blocks while another utterance is open.
std::unique_ptr<Utterance> beginUtterance();

}  // namespace macsim::speech_engine
