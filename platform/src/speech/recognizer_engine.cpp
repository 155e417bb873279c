#include "recognizer_engine.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <unistd.h>

#include <mutex>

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

class PocketsphinxUtterance final : public Utterance {
 public:
  explicit PocketsphinxUtterance(Decoder& shared) : lock_(shared.inUse), decoder_(shared.decoder) {
    ps_start_utt(decoder_);
  }
  ~PocketsphinxUtterance() override {
    if (open_) ps_end_utt(decoder_);
  }
  void feed(const int16_t* samples, size_t count) override {
    if (count > 0) ps_process_raw(decoder_, samples, count, FALSE, FALSE);
  }
  std::string partialText() override { return hypothesis(); }
  std::string finish() override {
    if (open_) {
      ps_end_utt(decoder_);
      open_ = false;
    }
    return hypothesis();
  }

 private:
  std::string hypothesis() {
    const char* text = ps_get_hyp(decoder_, nullptr);
    return text ? text : "";
  }

  std::unique_lock<std::mutex> lock_;
  ps_decoder_t* decoder_;
  bool open_ = true;
};

}  // namespace

bool modelFilesPresent() {
  for (const std::string& path : {kAcousticModel + "/mdef", kLanguageModel, kDictionary})
    if (access(path.c_str(), R_OK) != 0) return false;
  return true;
}

std::unique_ptr<Utterance> beginUtterance() {
  Decoder* shared = sharedDecoder();
  if (!shared) return nullptr;
  return std::make_unique<PocketsphinxUtterance>(*shared);
}

}  // namespace macsim::speech_engine
