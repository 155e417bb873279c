// Pocketsphinx alone, configured and driven as the speech stand-in drives it (each utterance
// decoded whole): reads one path of a 16-bit 16 kHz raw file per line on standard input and
// answers "<ms> <hypothesis>" per file, so that a benchmark can interleave it with the sidecar.
// The model is loaded before the first path is read, as the sidecar loads it at start-up.
#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

int main() {
  const std::string models = VOXLET_BENCH_MODEL_DIR;
  err_set_logfp(nullptr);
  cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", (models + "/en-us").c_str(), "-lm",
                                 (models + "/en-us.lm.bin").c_str(), "-dict", (models + "/cmudict-en-us.dict").c_str(),
                                 "-logfn", "/dev/null", nullptr);
  ps_decoder_t* decoder = config ? ps_init(config) : nullptr;
  if (!decoder) {
    std::fprintf(stderr, "cannot load the model\n");
    return 1;
  }
  std::string path;
  while (std::getline(std::cin, path)) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t s = 0; s < samples.size(); ++s)
      samples[s] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * s]) | static_cast<uint8_t>(bytes[2 * s + 1]) << 8);
    auto start = std::chrono::steady_clock::now();
    ps_start_utt(decoder);
    ps_process_raw(decoder, samples.data(), samples.size(), FALSE, TRUE);
    ps_end_utt(decoder);
    const char* hypothesis = ps_get_hyp(decoder, nullptr);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f %s\n", ms, hypothesis ? hypothesis : "");
    std::fflush(stdout);
  }
  return 0;
}
