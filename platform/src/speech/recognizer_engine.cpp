#include "recognizer_engine.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace macsim::speech_engine {
namespace {

const std::string kModelDir = MACSIM_POCKETSPHINX_MODEL_DIR;
const std::string kAcousticModel = kModelDir + "/en-us";
const std::string kLanguageModel = kModelDir + "/en-us.lm.bin";
const std::string kDictionary = kModelDir + "/cmudict-en-us.dict";

struct Decoder {
  std::mutex inUse;
  ps_decoder_t* decoder = nullptr;
};

// Loaded on first use and never freed: an utterance may still run on another thread at exit.
Decoder* sharedDecoder() {
  static Decoder* shared = [] {
    err_set_logfp(nullptr);  // keep the recogniser's chatter off standard error
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", kAcousticModel.c_str(), "-lm",
                                   kLanguageModel.c_str(), "-dict", kDictionary.c_str(), "-logfn", "/dev/null",
                                   nullptr);
    auto* loaded = new Decoder;
    if (config) loaded->decoder = ps_init(config);
    return loaded;
  }();
  return shared->decoder ? shared : nullptr;
}

// Each utterance is decoded whole, at its end: the recogniser then normalises it over its own
// samples. Fed piece by piece, it would carry its loudness normalisation from one utterance into
// the next, so that the same words came out differently after a noisy request.
class PocketsphinxUtterance final : public Utterance {
 public:
  explicit PocketsphinxUtterance(Decoder& shared) : lock_(shared.inUse), decoder_(shared.decoder) {}
  void feed(const int16_t* samples, size_t count) override { samples_.insert(samples_.end(), samples, samples + count); }
  // Nothing is decoded before the utterance ends.
  std::string partialText() override { return ""; }
  std::string finish() override {
    if (!decoded_) {
      decoded_ = true;
      ps_start_utt(decoder_);
      if (!samples_.empty()) ps_process_raw(decoder_, samples_.data(), samples_.size(), FALSE, TRUE);
      ps_end_utt(decoder_);
      hypothesis_ = hypothesis();
    }
    return hypothesis_;
  }

 private:
  std::string hypothesis() {
    const char* text = ps_get_hyp(decoder_, nullptr);
    return text ? text : "";
  }

  std::unique_lock<std::mutex> lock_;
  ps_decoder_t* decoder_;
  std::vector<int16_t> samples_;
  bool decoded_ = false;
  std::string hypothesis_;
};

}  // namespace

bool modelFilesPresent() {
  for (const std::string& path : {kAcousticModel + "/mdef", kLanguageModel, kDictionary})
    if (access(path.c_str(), R_OK) != 0) return false;
  return true;
}

bool loadModel() { return sharedDecoder() != nullptr; }

std::unique_ptr<Utterance> beginUtterance() {
  Decoder* shared = sharedDecoder();
  if (!shared) return nullptr;
  return std::make_unique<PocketsphinxUtterance>(*shared);
}

}  // namespace macsim::speech_engine
