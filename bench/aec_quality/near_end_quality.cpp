#include "near_end_quality.h"

#include <algorithm>
#include <cmath>

#include "biquad_cascade.h"
#include "echo_canceller.h"
#include "echo_reduction.h"

namespace aec_quality {

NearEndQuality NearEnd(const Scenario& s, const std::vector<float>& near_end,
                       const std::vector<float>& out) {
  size_t from = static_cast<size_t>(s.details.double_talk_from_s * kRateHz);
  size_t to = std::min(out.size(), static_cast<size_t>(s.details.double_talk_to_s * kRateHz));
  // The canceller delays its output by a few blocks: align on the best correlation.
  size_t best_lag = 0;
  double best = -1e30;
  for (size_t lag = 0; lag < 1440; lag += 8) {
    double c = 0;
    for (size_t i = from; i + lag < to; i += 4) c += near_end[i] * out[i + lag];
    if (c > best) best = c, best_lag = lag;
  }
  NearEndQuality q;
  double near_sum = 0, out_sum = 0, snr_sum = 0;
  int segments = 0;
  const size_t seg = kRateHz / 50;
  double loudest = 0;
  for (size_t w = from; w + seg <= to; w += seg) loudest = std::max(loudest, Power(near_end, w, w + seg));
  for (size_t w = from; w + seg + best_lag <= to; w += seg) {
    double pn = 0, po = 0, pe = 0;
    for (size_t i = w; i < w + seg; ++i) {
      float n = near_end[i], o = out[i + best_lag];
      pn += n * n;
      po += o * o;
      pe += (o - n) * (o - n);
    }
    if (pn / seg < std::max(1e-6, loudest * 1e-2)) continue;  // near end silent or quiet
    near_sum += pn;
    out_sum += po;
    snr_sum += std::clamp(10 * std::log10(pn / (pe + 1e-20)), -10.0, 35.0);
    ++segments;
  }
  q.level_change_db = 10 * std::log10((out_sum + 1e-20) / (near_sum + 1e-20));
  q.segmental_snr_db = segments ? snr_sum / segments : 0;
  return q;
}

std::vector<float> NearEndAsPassed(const Scenario& s, const std::string& backend) {
  if (backend != "standalone") return s.near_end;
  std::vector<float> out(s.near_end.size());
  sonalith::aec3::BiquadCascade<1> high_pass({sonalith::aec3::EchoCanceller::CaptureHighPass()});
  high_pass.Process(s.near_end.data(), out.data(), out.size());
  return out;
}

}  // namespace aec_quality
