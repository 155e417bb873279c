// Echo-cancellation quality tool.
//   aec_quality <folder> [backend...]   generate the scenarios as WAV files into <folder>, run
//                                       the backends and print one line per scenario
//   aec_quality --draw <set> <folder> [backend...]
//                                       the same over ten randomly drawn recorded rooms (each
//                                       alone and under double talk), one draw per set number
//   aec_quality --run <backend> <far.wav> <mic.wav> <out.wav>
//   aec_quality --noise                 the noise suppressor's levels on noisy recorded speech
//                                       (also run after the echo tables when no backend is named)
// Backends: standalone, reference (echo cancellation only), reference-default (the node's
// starting settings: gain control and moderate noise suppression on).
// Columns: red_3s, the whole output's echo reduction after 3 s (before any change); erleDb, the
// canceller's own estimate, which describes its linear filter alone, averaged over the same
// windows; chg_2s, the reduction in the first 2 s after a change and red_chg from 1 s after it
// on; reconv_s, seconds after the change until a second's reduction comes within 3 dB of the
// final two seconds'; lock_s, seconds after the change until the reported delay comes within
// 8 ms of the new delay and stays there; conv_s, seconds until the first 10 dB; ne_lvl and ne_snr, the output against the
// clean near end where it talks, high-passed as the backend's own capture high-pass does (only
// the standalone backend has one), ne_raw the level against the unfiltered clean near end;
// d_err, the reported delay's error at the end, in ms.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "backend_runner.h"
#include "echo_reduction.h"
#include "near_end_quality.h"
#include "noise_suppression_quality.h"
#include "scenario.h"
#include "wav_file.h"

namespace aec_quality {
namespace {

constexpr size_t kFrame = 480;

// The canceller's own erleDb averaged over the frames of the same windows.
double ReportedErle(const Scenario& s, const RunOutput& r, size_t from, size_t to) {
  double sum = 0;
  int count = 0;
  for (size_t w = from; w + kMeasureWindow <= to; w += kMeasureWindow) {
    if (!EchoAlone(s, w)) continue;
    const size_t end = std::min((w + kMeasureWindow) / kFrame, r.erle_db_per_frame.size());
    for (size_t f = w / kFrame; f < end; ++f) {
      if (std::isnan(r.erle_db_per_frame[f])) continue;
      sum += r.erle_db_per_frame[f];
      ++count;
    }
  }
  return count ? sum / count : NAN;
}

// Seconds from `from` until three echo windows in a row are reduced by at least 10 dB.
double ConvergenceTime(const Scenario& s, const std::vector<float>& out, size_t from) {
  int in_row = 0;
  for (size_t w = from; w + kMeasureWindow <= out.size(); w += kMeasureWindow) {
    if (Power(s.echo, w, w + kMeasureWindow) < ActiveEcho(s)) continue;
    const size_t to = w + kMeasureWindow;
    double erle = 10 * std::log10(Power(s.mic, w, to) / (Power(out, w, to) + 1e-20));
    in_row = erle >= 10 ? in_row + 1 : 0;
    if (in_row == 3) return static_cast<double>(to - 3 * kMeasureWindow - from) / kRateHz;
  }
  return NAN;
}

// Seconds after `from` until the reported delay comes within 8 ms of the delay at the end and
// stays there.
double DelayLockTime(const Scenario& s, const RunOutput& r, size_t from) {
  const size_t frames = r.delay_ms_per_frame.size();
  size_t first = frames;
  for (size_t f = frames; f-- > from / kFrame;) {
    const int d = r.delay_ms_per_frame[f];
    if (d < 0 || std::abs(d - s.delay_ms_at_end) > 8) break;
    first = f;
  }
  return first == frames ? NAN : static_cast<double>(first * kFrame - from) / kRateHz;
}

// Seconds from `from` until the echo reduction over the next second comes within 3 dB of the
// reduction over the file's final two seconds (the steady state), in steps of 100 ms.
double ReconvergenceTime(const Scenario& s, const std::vector<float>& out, size_t from) {
  const size_t n = out.size();
  const double steady = Erle(s, out, n - 2 * kRateHz, n);
  for (size_t t = from; t + kRateHz <= n - 2 * kRateHz; t += kMeasureWindow) {
    if (Erle(s, out, t, t + kRateHz) >= steady - 3) return static_cast<double>(t - from) / kRateHz;
  }
  return NAN;
}

std::string Format(double v, int decimals = 1) {
  if (std::isnan(v)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

void Evaluate(const std::vector<ScenarioSettings>& scenarios, const std::string& folder,
              const std::string& backend) {
  std::printf("backend %s\n", backend.c_str());
  std::printf("%-26s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %6s %8s\n", "scenario", "red_3s",
              "erleDb", "chg_2s", "red_chg", "reconv_s", "lock_s", "conv_s", "ne_lvl", "ne_raw", "ne_snr",
              "d_err", "us/frm");
  for (const ScenarioSettings& details : scenarios) {
    Scenario s = Generate(details, kScenarioSeconds);
    std::string base = folder + "/" + details.name;
    WriteWav(base + "_far.wav", s.far_end, kRateHz);
    WriteWav(base + "_mic.wav", s.mic, kRateHz);
    WriteWav(base + "_near.wav", s.near_end, kRateHz);
    auto canceller = MakeBackend(backend);
    RunOutput r = Run(*canceller, s.far_end, s.mic);
    WriteWav(base + "_out_" + backend + ".wav", r.output, kRateHz);

    const size_t n = s.mic.size();
    const bool changes = details.change_at_s >= 0;
    const size_t change = changes ? static_cast<size_t>(details.change_at_s * kRateHz) : n;
    const size_t settled = 3 * kRateHz;
    double reduction = Erle(s, r.output, settled, change);
    double reported = ReportedErle(s, r, settled, change);
    double first_after = changes ? Erle(s, r.output, change, change + 2 * kRateHz) : NAN;
    double after = changes ? Erle(s, r.output, change + kRateHz, n) : NAN;
    double reconv = changes ? ReconvergenceTime(s, r.output, change) : NAN;
    double lock = changes ? DelayLockTime(s, r, change) : NAN;
    double conv = ConvergenceTime(s, r.output, 0);
    const bool talks = details.double_talk_from_s >= 0;
    NearEndQuality q = talks ? NearEnd(s, NearEndAsPassed(s, backend), r.output)
                             : NearEndQuality{NAN, NAN};
    const double raw_level = talks ? NearEnd(s, s.near_end, r.output).level_change_db : NAN;
    int delay = r.delay_ms_per_frame.empty() ? -1 : r.delay_ms_per_frame.back();
    std::string delay_error = details.far == FarEndKind::kSilent ? (delay < 0 ? "-" : "found")
                              : delay < 0 ? "none"
                                          : std::to_string(std::abs(delay - s.delay_ms_at_end));
    std::printf("%-26s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %6s %8.1f\n",
                details.name.c_str(), Format(reduction).c_str(), Format(reported).c_str(),
                Format(first_after).c_str(), Format(after).c_str(), Format(reconv, 2).c_str(),
                Format(lock, 2).c_str(), Format(conv, 2).c_str(),
                Format(q.level_change_db).c_str(), Format(raw_level).c_str(),
                Format(q.segmental_snr_db).c_str(),
                delay_error.c_str(), r.microseconds_per_frame);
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
  if (args.size() == 1 && args[0] == "--noise") {
    aec_quality::EvaluateNoiseSuppression();
    return 0;
  }
  if (args.size() == 5 && args[0] == "--run") {
    return aec_quality::RunFiles(args[1], args[2], args[3], args[4]);
  }
  // --draw <set> comes before the folder; the set is a small non-negative number.
  std::vector<aec_quality::ScenarioSettings> scenarios;
  bool drawn = false;
  if (args.size() >= 3 && args[0] == "--draw") {
    const std::string& set = args[1];
    if (set.empty() || set.size() > 6 ||
        !std::all_of(set.begin(), set.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      std::fprintf(stderr, "--draw takes a set number\n");
      return 2;
    }
    scenarios = aec_quality::DrawnScenarios(static_cast<unsigned>(std::stoul(set)));
    drawn = true;
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty() || args[0].starts_with("--")) {
    std::fprintf(stderr,
                 "usage: aec_quality <folder> [standalone|reference|reference-default ...]\n"
                 "       aec_quality --draw <set> <folder> [backend ...]\n"
                 "       aec_quality --run <backend> <far.wav> <mic.wav> <out.wav>\n"
                 "       aec_quality --noise\n");
    return 2;
  }
  if (!drawn) scenarios = aec_quality::StandardScenarios();
  std::vector<std::string> backends(args.begin() + 1, args.end());
  const bool everything = backends.empty();
  if (everything) backends = {"standalone", "reference", "reference-default"};
  // Every name is checked before the first room runs, so a mistyped one fails at once.
  for (const auto& b : backends) {
    if (!aec_quality::MakeBackend(b)) {
      std::fprintf(stderr, "unknown backend %s\n", b.c_str());
      return 2;
    }
  }
  std::filesystem::create_directories(args[0]);
  for (const auto& b : backends) aec_quality::Evaluate(scenarios, args[0], b);
  if (everything && !drawn) aec_quality::EvaluateNoiseSuppression();
  return 0;
}
