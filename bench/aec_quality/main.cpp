// Echo-cancellation quality tool.
//   aec_quality <folder> [backend...]   generate the scenarios as WAV files into <folder>, run
//                                       the backends and print one line per scenario
//   aec_quality --run <backend> <far.wav> <mic.wav> <out.wav>
// Backends: standalone, reference (echo cancellation only), reference-default.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "backend_runner.h"
#include "scenario.h"
#include "wav_file.h"

namespace aec_quality {
namespace {

constexpr float kSeconds = 12.f;
constexpr size_t kWindow = kRateHz / 10;  // 100 ms
constexpr double kActiveEcho = 1e-6;      // echo power that counts as echo present (-60 dBFS)

double Power(const std::vector<float>& x, size_t from, size_t to) {
  double e = 0;
  for (size_t i = from; i < to && i < x.size(); ++i) e += static_cast<double>(x[i]) * x[i];
  return e / std::max<size_t>(1, to - from);
}

// Echo reduction over the windows of [from, to) where echo is present and the near end silent.
double Erle(const Scenario& s, const std::vector<float>& out, size_t from, size_t to) {
  double mic = 0, res = 0;
  for (size_t w = from; w + kWindow <= to; w += kWindow) {
    if (Power(s.echo, w, w + kWindow) < kActiveEcho || Power(s.near_end, w, w + kWindow) > 0) continue;
    mic += Power(s.mic, w, w + kWindow);
    res += Power(out, w, w + kWindow);
  }
  return 10 * std::log10((mic + 1e-20) / (res + 1e-20));
}

// Seconds from `from` until three echo windows in a row are reduced by at least 10 dB.
double ConvergenceTime(const Scenario& s, const std::vector<float>& out, size_t from) {
  int in_row = 0;
  for (size_t w = from; w + kWindow <= out.size(); w += kWindow) {
    if (Power(s.echo, w, w + kWindow) < kActiveEcho) continue;
    double erle = 10 * std::log10(Power(s.mic, w, w + kWindow) / (Power(out, w, w + kWindow) + 1e-20));
    in_row = erle >= 10 ? in_row + 1 : 0;
    if (in_row == 3) return static_cast<double>(w + kWindow - 3 * kWindow - from) / kRateHz;
  }
  return -1;
}

struct NearEndQuality {
  double level_change_db = 0;  // output level over clean near-end level, in double talk
  double segmental_snr_db = 0;
};

NearEndQuality NearEnd(const Scenario& s, const std::vector<float>& out) {
  size_t from = static_cast<size_t>(s.details.double_talk_from_s * kRateHz);
  size_t to = static_cast<size_t>(s.details.double_talk_to_s * kRateHz);
  // The canceller delays its output by a few blocks: align on the best correlation.
  size_t best_lag = 0;
  double best = -1e30;
  for (size_t lag = 0; lag < 1440; lag += 8) {
    double c = 0;
    for (size_t i = from; i + lag < to; i += 4) c += s.near_end[i] * out[i + lag];
    if (c > best) best = c, best_lag = lag;
  }
  NearEndQuality q;
  double near_sum = 0, out_sum = 0, snr_sum = 0;
  int segments = 0;
  const size_t seg = kRateHz / 50;
  for (size_t w = from; w + seg + best_lag <= to; w += seg) {
    double pn = 0, po = 0, pe = 0;
    for (size_t i = w; i < w + seg; ++i) {
      float n = s.near_end[i], o = out[i + best_lag];
      pn += n * n;
      po += o * o;
      pe += (o - n) * (o - n);
    }
    if (pn / seg < 1e-5) continue;  // near end silent
    near_sum += pn;
    out_sum += po;
    snr_sum += std::clamp(10 * std::log10(pn / (pe + 1e-20)), -10.0, 35.0);
    ++segments;
  }
  q.level_change_db = 10 * std::log10((out_sum + 1e-20) / (near_sum + 1e-20));
  q.segmental_snr_db = segments ? snr_sum / segments : 0;
  return q;
}

void Evaluate(const std::string& folder, const std::string& backend) {
  std::printf("backend %s\n", backend.c_str());
  std::printf("%-26s %9s %9s %11s %10s %10s %9s %9s\n", "scenario", "erle_dB", "conv_s",
              "reconv_s", "dt_lvl_dB", "dt_snr_dB", "delay_err", "us/frame");
  for (const ScenarioSpec& details : StandardScenarios()) {
    Scenario s = Generate(details, kSeconds);
    std::string base = folder + "/" + details.name;
    WriteWav(base + "_far.wav", s.far_end, kRateHz);
    WriteWav(base + "_mic.wav", s.mic, kRateHz);
    WriteWav(base + "_near.wav", s.near_end, kRateHz);
    auto canceller = MakeBackend(backend);
    RunOutput r = Run(*canceller, s.far_end, s.mic);
    WriteWav(base + "_out_" + backend + ".wav", r.output, kRateHz);

    const size_t n = s.mic.size();
    const size_t change = details.path_change_at_s >= 0 ? static_cast<size_t>(details.path_change_at_s * kRateHz) : n;
    double erle = Erle(s, r.output, 2 * kRateHz, change);
    double conv = ConvergenceTime(s, r.output, 0);
    double reconv = change < n ? ConvergenceTime(s, r.output, change) : NAN;
    NearEndQuality q = details.double_talk_from_s >= 0 ? NearEnd(s, r.output) : NearEndQuality{NAN, NAN};
    int true_delay = details.delay_ms + (change < n ? 15 : 0);
    int reported = r.delay_ms_per_frame.empty() ? -1 : r.delay_ms_per_frame.back();
    std::printf("%-26s %9.1f %9.2f %11.2f %10.1f %10.1f %9s %9.1f\n", details.name.c_str(), erle, conv,
                reconv, q.level_change_db, q.segmental_snr_db,
                reported < 0 ? "none" : std::to_string(std::abs(reported - true_delay)).c_str(),
                r.microseconds_per_frame);
  }
}

int RunFiles(const std::string& backend, const std::string& far_path, const std::string& mic_path,
             const std::string& out_path) {
  std::vector<float> far, mic;
  int far_rate = 0, mic_rate = 0;
  if (!ReadWav(far_path, far, far_rate) || !ReadWav(mic_path, mic, mic_rate) ||
      far_rate != kRateHz || mic_rate != kRateHz) {
    std::fprintf(stderr, "need two mono 48 kHz WAV files\n");
    return 1;
  }
  auto canceller = MakeBackend(backend);
  if (!canceller) {
    std::fprintf(stderr, "unknown backend %s\n", backend.c_str());
    return 1;
  }
  RunOutput r = Run(*canceller, far, mic);
  auto m = canceller->metrics();
  std::printf("erle %.1f dB, erl %.1f dB, delay %s ms, %.1f us/frame\n", m.erle_db.value_or(NAN),
              m.erl_db.value_or(NAN), m.delay_ms ? std::to_string(*m.delay_ms).c_str() : "none",
              r.microseconds_per_frame);
  return WriteWav(out_path, r.output, kRateHz) ? 0 : 1;
}

}  // namespace
}  // namespace aec_quality

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 5 && args[0] == "--run") {
    return aec_quality::RunFiles(args[1], args[2], args[3], args[4]);
  }
  if (args.empty() || args[0].starts_with("--")) {
    std::fprintf(stderr,
                 "usage: aec_quality <folder> [standalone|reference|reference-default ...]\n"
                 "       aec_quality --run <backend> <far.wav> <mic.wav> <out.wav>\n");
    return 2;
  }
  std::filesystem::create_directories(args[0]);
  std::vector<std::string> backends(args.begin() + 1, args.end());
  if (backends.empty()) backends = {"standalone", "reference", "reference-default"};
  for (const auto& b : backends) aec_quality::Evaluate(args[0], b);
  return 0;
}
