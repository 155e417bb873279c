// Cost of one 480-sample block (10 ms at 48 kHz) in the high-pass filter, the noise suppressor,
// the bare suppressor call, and the whole send chain with every stage on.
#include <benchmark/benchmark.h>
#include <rnnoise.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "denoise/denoise.h"
#include "highpass/highpass_biquad.h"
#include "send_chain/send_chain.h"

namespace {

constexpr double kSampleRate = 48000.0;
constexpr size_t kBlock = 480;
constexpr size_t kBlocksInLoop = 100;  // one second of signal, replayed

// A voiced tone with harmonics in steady noise: what a microphone hands the chain.
const std::vector<float>& MicSignal() {
  static const std::vector<float> signal = [] {
    std::vector<float> s(kBlock * kBlocksInLoop);
    uint32_t seed = 2024;
    for (size_t i = 0; i < s.size(); ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      double voiced = 0.0;
      for (int h = 1; h <= 5; ++h) voiced += std::sin(2.0 * M_PI * 180.0 * h * t) / h;
      seed = seed * 1664525u + 1013904223u;
      const double noise = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
      s[i] = static_cast<float>(0.15 * voiced + 0.02 * noise);
    }
    return s;
  }();
  return signal;
}

// Copies the next block of the looped signal into `block`.
void NextBlock(std::vector<float>& block, size_t& index) {
  const std::vector<float>& signal = MicSignal();
  std::copy_n(signal.begin() + static_cast<std::ptrdiff_t>(index * kBlock), kBlock, block.begin());
  index = (index + 1) % kBlocksInLoop;
}

void BM_Highpass(benchmark::State& state) {
  sonalith::HighpassBiquad highpass;
  highpass.design(100.0, kSampleRate);
  std::vector<float> block(kBlock);
  size_t index = 0;
  for (auto _ : state) {
    NextBlock(block, index);
    highpass.filter(block);
    benchmark::DoNotOptimize(block.data());
  }
}
BENCHMARK(BM_Highpass)->Unit(benchmark::kMicrosecond);

void BM_Denoise(benchmark::State& state) {
  sonalith::Denoise denoise;
  std::vector<float> block(kBlock);
  size_t index = 0;
  for (auto _ : state) {
    NextBlock(block, index);
    denoise.process(block);
    benchmark::DoNotOptimize(block.data());
  }
}
BENCHMARK(BM_Denoise)->Unit(benchmark::kMicrosecond);

// The suppressor alone on the same frames, already in its 16-bit range: the floor for BM_Denoise.
void BM_BareRnnoise(benchmark::State& state) {
  DenoiseState* suppressor = rnnoise_create(nullptr);
  std::vector<float> scaled(MicSignal().size());
  for (size_t i = 0; i < scaled.size(); ++i) scaled[i] = MicSignal()[i] * 32768.0f;
  std::vector<float> out(kBlock);
  size_t index = 0;
  for (auto _ : state) {
    rnnoise_process_frame(suppressor, out.data(), scaled.data() + index * kBlock);
    index = (index + 1) % kBlocksInLoop;
    benchmark::DoNotOptimize(out.data());
  }
  rnnoise_destroy(suppressor);
}
BENCHMARK(BM_BareRnnoise)->Unit(benchmark::kMicrosecond);

void BM_SendChainAllStages(benchmark::State& state) {
  sonalith::SendChain chain(kSampleRate);
  sonalith::SendChainSettings settings;
  settings.hp_enabled = true;
  settings.hp_cutoff_hz = 100.0;
  settings.clamp_enabled = true;
  settings.gate_enabled = true;
  settings.denoise_enabled = true;
  settings.voice_enabled = true;
  settings.pitch_semitones = 4.0;
  settings.formant_semitones = 2.0;
  settings.transient_mode = 2;
  chain.configure(settings);
  std::vector<float> block(kBlock);
  size_t index = 0;
  double now_ms = 0.0;
  for (auto _ : state) {
    NextBlock(block, index);
    chain.process(block, now_ms);
    now_ms += 10.0;
    benchmark::DoNotOptimize(block.data());
  }
}
BENCHMARK(BM_SendChainAllStages)->Unit(benchmark::kMicrosecond);

}  // namespace
