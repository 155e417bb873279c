#include "noise_suppression_quality.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "noise_suppressor.h"
#include "scenario.h"

namespace aec_quality {
namespace {

constexpr float kSeconds = 12.f;
constexpr size_t kSegment = kRateHz / 50;  // 20 ms
// The suppressor's output lags its input by one 5 ms block.
constexpr size_t kLag = 240;
// Measured from here on, once the noise estimate has settled.
constexpr size_t kSettled = 2 * kRateHz;

double Power(const std::vector<float>& x, size_t from, size_t n) {
  double e = 0;
  for (size_t i = from; i < from + n; ++i) e += static_cast<double>(x[i]) * x[i];
  return e / n;
}

struct Result {
  double noise_removed_db;  // noise-only segments: input level over output level
  double speech_change_db;  // speech segments: output level over clean speech level
  double snr_in_db;         // segmental SNR of the input against the clean speech
  double snr_out_db;        // ... of the output
  double us_per_frame;
};

Result Measure(const std::vector<float>& clean, const std::vector<float>& noisy, int level) {
  sonalith::apm::NoiseSuppressor ns;
  ns.SetLevel(level);
  std::vector<float> out = noisy;
  std::chrono::nanoseconds busy{0};
  size_t frames = 0;
  for (size_t i = 0; i + 480 <= out.size(); i += 480, ++frames) {
    auto start = std::chrono::steady_clock::now();
    ns.Process({out.data() + i, 480});
    busy += std::chrono::steady_clock::now() - start;
  }
  double loudest = 0;
  for (size_t w = kSettled; w + kSegment + kLag <= clean.size(); w += kSegment) {
    loudest = std::max(loudest, Power(clean, w, kSegment));
  }
  double noise_in = 0, noise_out = 0, speech = 0, speech_out = 0, snr_in = 0, snr_out = 0;
  int noise_segments = 0, speech_segments = 0;
  for (size_t w = kSettled; w + kSegment + kLag <= clean.size(); w += kSegment) {
    const double pc = Power(clean, w, kSegment);
    if (pc < loudest * 1e-5) {
      noise_in += Power(noisy, w, kSegment);
      noise_out += Power(out, w + kLag, kSegment);
      ++noise_segments;
    } else if (pc > loudest * 1e-3) {
      double e_in = 0, e_out = 0;
      for (size_t i = w; i < w + kSegment; ++i) {
        e_in += (noisy[i] - clean[i]) * (noisy[i] - clean[i]);
        e_out += (out[i + kLag] - clean[i]) * (out[i + kLag] - clean[i]);
      }
      const double pc_sum = pc * kSegment;
      snr_in += std::clamp(10 * std::log10(pc_sum / (e_in + 1e-20)), -10.0, 35.0);
      snr_out += std::clamp(10 * std::log10(pc_sum / (e_out + 1e-20)), -10.0, 35.0);
      speech += pc;
      speech_out += Power(out, w + kLag, kSegment);
      ++speech_segments;
    }
  }
  Result r;
  r.noise_removed_db = noise_segments ? 10 * std::log10(noise_in / (noise_out + 1e-20)) : NAN;
  // The output's speech segments still hold the noise that is left: taken out by power.
  const double residual_noise = noise_segments ? noise_out / noise_segments : 0;
  if (speech_segments) {
    const double speech_kept = std::max(speech_out / speech_segments - residual_noise, 1e-20);
    r.speech_change_db = 10 * std::log10(speech_kept / (speech / speech_segments));
  } else {
    r.speech_change_db = NAN;
  }
  r.snr_in_db = speech_segments ? snr_in / speech_segments : NAN;
  r.snr_out_db = speech_segments ? snr_out / speech_segments : NAN;
  r.us_per_frame = std::chrono::duration<double, std::micro>(busy).count() / frames;
  return r;
}

}  // namespace

void EvaluateNoiseSuppression() {
  const size_t n = static_cast<size_t>(kSeconds * kRateHz);
  const auto clean = RecordedSpeech(n, -26.f, 0);
  // Pauses between sentences are what the noise-only measurement needs: the recording's own
  // pauses, with a silent second every four.
  std::vector<float> speech = clean;
  for (size_t i = 0; i < n; ++i) {
    if ((i / kRateHz) % 4 == 3) speech[i] = 0.f;
  }
  struct Noise {
    const char* name;
    std::vector<float> samples;
  } noises[] = {{"stationary", StationaryNoise(n)}, {"babble", Babble(n, 6)}};
  const char* levels[] = {"low", "moderate", "high", "veryHigh"};
  std::printf("noise suppression on %s speech\n",
              RecordedSpeechAvailable() ? "recorded" : "speech-like (recordings missing)");
  std::printf("%-11s %5s %-9s %9s %9s %9s %9s %8s\n", "noise", "snr", "level", "removed",
              "speech", "segsnr_in", "segsnr", "us/frm");
  for (const Noise& noise : noises) {
    const double noise_power = Power(noise.samples, 0, n);
    for (int snr_db : {0, 5, 10, 15, 20}) {
      // The SNR is counted over the speech's active parts, as -26 dBFS is.
      const double active = std::pow(10.0, -26.0 / 10.0);
      const float scale = static_cast<float>(
          std::sqrt(active / std::pow(10.0, snr_db / 10.0) / noise_power));
      std::vector<float> noisy(n);
      for (size_t i = 0; i < n; ++i) noisy[i] = speech[i] + scale * noise.samples[i];
      for (int level = 0; level < 4; ++level) {
        Result r = Measure(speech, noisy, level);
        std::printf("%-11s %5d %-9s %9.1f %9.2f %9.1f %9.1f %8.1f\n", noise.name, snr_db,
                    levels[level], r.noise_removed_db, r.speech_change_db, r.snr_in_db,
                    r.snr_out_db, r.us_per_frame);
      }
    }
  }
}

}  // namespace aec_quality
