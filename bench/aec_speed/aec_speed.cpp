// Time per 10 ms frame (one render frame and one capture frame) of each echo-canceller backend
// on the double-talk scenario of the quality tool: reverberant echo at 60 ms, near-end speech
// from 6 s to 9 s. Every iteration processes one frame; the signal repeats after 12 s.
//   aec_speed [--benchmark_repetitions=5 ...]
#include <benchmark/benchmark.h>

#include <string>

#include "backend_runner.h"
#include "scenario.h"

namespace {

constexpr float kSeconds = 12.f;
// Processed before timing starts, so that the filters and the delay estimate have converged.
constexpr float kWarmUpSeconds = 2.f;

const aec_quality::Scenario& FixedScenario() {
  static const aec_quality::Scenario scenario =
      aec_quality::Generate(aec_quality::StandardScenarios()[3], kSeconds);
  return scenario;
}

void BM_Frame(benchmark::State& state, const std::string& backend) {
  const aec_quality::Scenario& s = FixedScenario();
  auto canceller = aec_quality::MakeBackend(backend);
  if (!canceller) {
    state.SkipWithError("backend could not be built");
    return;
  }
  const size_t frame = canceller->frame_samples();
  const size_t frames = s.mic.size() / frame;
  std::vector<float> out(frame);
  size_t next = 0;
  auto process = [&] {
    const size_t at = next * frame;
    canceller->handle_render({s.far_end.data() + at, frame});
    canceller->process_capture({s.mic.data() + at, frame}, out);
    next = next + 1 == frames ? 0 : next + 1;
  };
  const size_t warm_up = static_cast<size_t>(kWarmUpSeconds * aec_quality::kRateHz) / frame;
  for (size_t i = 0; i < warm_up; ++i) process();
  for (auto _ : state) {
    process();
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(canceller->name());
}

BENCHMARK_CAPTURE(BM_Frame, standalone, std::string("standalone"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, reference_echo_only, std::string("reference"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, reference_default, std::string("reference-default"))
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
