#include "echo_reduction.h"

#include <algorithm>
#include <cmath>

namespace aec_quality {
namespace {

// The near end talks in the window starting at w, or did so within the output's latency
// (20 ms covers the canceller's and the noise suppressor's blocks) before it.
bool NearEndHeard(const Scenario& s, size_t w) {
  const size_t latency = kRateHz / 50;
  const size_t from = w > latency ? w - latency : 0;
  return Power(s.near_end, from, w + kMeasureWindow) > 0;
}

}  // namespace

double Power(const std::vector<float>& x, size_t from, size_t to) {
  double e = 0;
  for (size_t i = from; i < to && i < x.size(); ++i) e += static_cast<double>(x[i]) * x[i];
  return e / std::max<size_t>(1, to - from);
}

// Echo counts as present in a window when its power reaches -60 dBFS and stands 10 dB above
// the background noise: in windows where the noise dominates the microphone, the output's
// comfort noise would read as echo left over.
double ActiveEcho(const Scenario& s) {
  return std::max(1e-6, std::pow(10.0, (s.details.noise_dbfs + 10.0) / 10.0));
}

bool EchoAlone(const Scenario& s, size_t w) {
  return Power(s.echo, w, w + kMeasureWindow) >= ActiveEcho(s) && !NearEndHeard(s, w);
}

double Erle(const Scenario& s, const std::vector<float>& out, size_t from, size_t to) {
  double mic = 0, res = 0;
  for (size_t w = from; w + kMeasureWindow <= to; w += kMeasureWindow) {
    if (!EchoAlone(s, w)) continue;
    mic += Power(s.mic, w, w + kMeasureWindow);
    res += Power(out, w, w + kMeasureWindow);
  }
  return mic > 0 ? 10 * std::log10((mic + 1e-20) / (res + 1e-20)) : NAN;
}

}  // namespace aec_quality
