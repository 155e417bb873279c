// Cost of one 480-sample block (10 ms at 48 kHz) in the click suppressor, per mode, and in the
// adaptive noise gate, on speech-like signal with a click every 100 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "gate/gate.h"
#include "transient/transient_filter.h"

namespace {

constexpr double kRate = 48000.0;
constexpr size_t kBlockSamples = 480;
constexpr size_t kLoopBlocks = 100;  // one second of signal, replayed
constexpr double kBlockMs = 10.0;

// A voiced tone in noise, with a full-scale click at the start of every tenth block and
// silent gaps (a quarter of the blocks) that let the gate close.
const std::vector<float>& ClickySpeech() {
  static const std::vector<float> signal = [] {
    std::vector<float> s(kBlockSamples * kLoopBlocks);
    uint32_t seed = 77;
    for (size_t i = 0; i < s.size(); ++i) {
      const size_t block = i / kBlockSamples;
      const double t = static_cast<double>(i) / kRate;
      const double voiced = (block % 4 == 3) ? 0.0 : 0.1 * std::sin(2.0 * M_PI * 160.0 * t);
      seed = seed * 1664525u + 1013904223u;
      const double noise = 0.002 * (static_cast<double>(seed >> 8) / 16777216.0 - 0.5);
      s[i] = static_cast<float>(voiced + noise);
      if (i % (10 * kBlockSamples) == 5) s[i] = 1.0f;
    }
    return s;
  }();
  return signal;
}

void CopyBlock(std::vector<float>& block, size_t index) {
  const auto from = ClickySpeech().begin() + static_cast<std::ptrdiff_t>(index * kBlockSamples);
  std::copy_n(from, kBlockSamples, block.begin());
}

void BM_TransientFilter(benchmark::State& state) {
  sonalith::TransientFilter filter;
  filter.configure(static_cast<uint32_t>(state.range(0)), kRate);
  std::vector<float> block(kBlockSamples);
  size_t index = 0;
  for (auto _ : state) {
    CopyBlock(block, index);
    index = (index + 1) % kLoopBlocks;
    filter.process(block);
    benchmark::DoNotOptimize(block.data());
  }
  state.counters["ducked"] = filter.state().ducked_count;
  state.counters["aborted"] = filter.state().aborted_count;
}
BENCHMARK(BM_TransientFilter)->ArgName("mode")->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_Gate(benchmark::State& state) {
  sonalith::Gate gate;
  const sonalith::GateParams params{0.002, 200.0, 12.0};
  std::vector<float> block(kBlockSamples);
  size_t index = 0;
  double now_ms = 0.0;
  for (auto _ : state) {
    CopyBlock(block, index);
    index = (index + 1) % kLoopBlocks;
    gate.process(block, params, now_ms);
    now_ms += kBlockMs;
    benchmark::DoNotOptimize(block.data());
  }
}
BENCHMARK(BM_Gate)->Unit(benchmark::kMicrosecond);

void BM_GateDecision(benchmark::State& state) {
  sonalith::GateDecisionState decision;
  const sonalith::GateParams params{0.002, 200.0, 12.0};
  double now_ms = 0.0;
  double level = 0.001;
  for (auto _ : state) {
    decision = sonalith::decide_gate(decision, params, level, now_ms);
    now_ms += kBlockMs;
    level = level < 0.05 ? level * 1.5 : 0.0008;
    benchmark::DoNotOptimize(decision);
  }
}
BENCHMARK(BM_GateDecision)->Unit(benchmark::kNanosecond);

}  // namespace
