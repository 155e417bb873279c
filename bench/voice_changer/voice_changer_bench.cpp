// Cost of one 480-sample block (10 ms at 48 kHz) through the engine and through Rubber Band.
#include <benchmark/benchmark.h>

#include <vector>

#include "voice_engine/voice_engine.h"
#include "rubber_band_peer.h"
#include "signals.h"

namespace {

constexpr size_t kBlock = 480;
constexpr size_t kSignal = 48000;

const std::vector<float>& speech_like() {
  static const std::vector<float> signal = [] {
    std::vector<float> s = sonalith::voice::testing::noise(kSignal, 5);
    const std::vector<float> tone = sonalith::voice::testing::sine(140.0, kSignal);
    for (size_t n = 0; n < kSignal; ++n) s[n] = 0.1f * s[n] + tone[n];
    return s;
  }();
  return signal;
}

void BM_Engine(benchmark::State& state) {
  vc_shifter* shifter = vc_create();
  vc_configure(shifter, 2880, 720);
  vc_set_params(shifter, static_cast<float>(state.range(0)), static_cast<float>(state.range(1)));
  const std::vector<float>& input = speech_like();
  std::vector<float> output(kBlock);
  size_t at = 0;
  for (auto _ : state) {
    vc_process(shifter, input.data() + at, kBlock, output.data(), kBlock);
    benchmark::DoNotOptimize(output.data());
    at = (at + kBlock) % (kSignal - kBlock);
  }
  vc_destroy(shifter);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBlock));
}
// pitch, formant semitones: transpose only; transpose with formant warping.
BENCHMARK(BM_Engine)->Args({5, 0})->Args({5, 3})->Args({0, 0})->Unit(benchmark::kMicrosecond);

void BM_RubberBand(benchmark::State& state) {
  const auto engine = state.range(0) == 0 ? voice_bench::PeerEngine::kFaster
                                          : voice_bench::PeerEngine::kFiner;
  voice_bench::RubberBandPeer peer(engine, 1.3348398541700344);  // +5 semitones
  const std::vector<float>& input = speech_like();
  std::vector<float> output;
  output.reserve(1 << 16);
  size_t at = 0;
  for (auto _ : state) {
    peer.process(input.data() + at, kBlock, output);
    if (output.size() > (1 << 15)) output.clear();
    at = (at + kBlock) % (kSignal - kBlock);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBlock));
}
// 0: the faster engine, 1: the finer engine.
BENCHMARK(BM_RubberBand)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
