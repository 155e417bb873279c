// Cost of the output safeguards per 10 ms block at 48 kHz.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "limiter/clamp.h"
#include "limiter/peak_limiter.h"

namespace {

constexpr size_t kBlock = 480;

std::vector<float> loud_block() {
  std::vector<float> block(kBlock);
  for (size_t i = 0; i < kBlock; ++i) block[i] = 1.4f * std::sin(0.05f * static_cast<float>(i));
  return block;
}

void BM_PeakLimiter480(benchmark::State& state) {
  sonalith::PeakLimiter limiter(-1.0, 50.0);
  const std::vector<float> source = loud_block();
  std::vector<float> block(kBlock);
  for (auto _ : state) {
    block = source;
    limiter.process(block.data(), block.size(), 48000.0);
    benchmark::DoNotOptimize(block.data());
  }
}
BENCHMARK(BM_PeakLimiter480)->Unit(benchmark::kMicrosecond);

void BM_ClampToFullScale480(benchmark::State& state) {
  const std::vector<float> source = loud_block();
  std::vector<float> block(kBlock);
  for (auto _ : state) {
    block = source;
    sonalith::clamp_to_full_scale(block.data(), block.size());
    benchmark::DoNotOptimize(block.data());
  }
}
BENCHMARK(BM_ClampToFullScale480)->Unit(benchmark::kMicrosecond);

}  // namespace
