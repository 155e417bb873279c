#include "scenario.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include <kiss_fftr.h>

namespace aec_quality {
namespace {

class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed) {}
  float Uniform() {  // [-1, 1)
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / 8388608.f - 1.f;
  }

 private:
  uint32_t state_;
};

// Voiced speech-like signal: a glottal pulse train with a wandering pitch through three
// formant resonators, shaped into syllables of 150-300 ms with short pauses.
std::vector<float> SpeechLike(size_t n, float base_pitch_hz, uint32_t seed) {
  Random rnd(seed);
  std::vector<float> out(n, 0.f);
  const float formants[3] = {500.f, 1500.f, 2500.f};
  float y1[3] = {}, y2[3] = {};
  float phase = 0.f;
  size_t syllable_end = 0;
  float envelope_target = 0.f, envelope = 0.f, shift = 1.f;
  for (size_t i = 0; i < n; ++i) {
    if (i >= syllable_end) {
      bool pause = rnd.Uniform() > 0.5f;
      envelope_target = pause ? 0.f : 0.6f + 0.4f * rnd.Uniform();
      syllable_end = i + static_cast<size_t>((0.2f + 0.08f * rnd.Uniform()) * kRateHz);
      shift = 1.f + 0.15f * rnd.Uniform();
    }
    envelope += 0.002f * (envelope_target - envelope);
    float pitch = base_pitch_hz * shift * (1.f + 0.05f * std::sin(i * 2e-4f));
    phase += pitch / kRateHz;
    float excitation = 0.02f * rnd.Uniform();
    if (phase >= 1.f) {
      phase -= 1.f;
      excitation += 1.f;
    }
    float sum = 0.f;
    for (int f = 0; f < 3; ++f) {
      float r = 0.97f, w = 2.f * std::numbers::pi_v<float> * formants[f] * shift / kRateHz;
      float y = excitation + 2.f * r * std::cos(w) * y1[f] - r * r * y2[f];
      y2[f] = y1[f];
      y1[f] = y;
      sum += y * (f == 0 ? 1.f : 0.5f);
    }
    out[i] = envelope * sum;
  }
  // Normalise to about -20 dBFS RMS.
  double e = 0;
  for (float v : out) e += v * v;
  float gain = 0.1f / static_cast<float>(std::sqrt(e / n) + 1e-9);
  for (float& v : out) v *= gain;
  return out;
}

// Direct path at the delay, early reflections, then a diffuse tail decaying by 60 dB in
// rt60 seconds, about 10 dB below the direct path in energy.
std::vector<float> RoomResponse(float rt60_s, int delay_ms, uint32_t seed) {
  Random rnd(seed);
  const size_t delay = static_cast<size_t>(delay_ms) * kRateHz / 1000;
  const size_t length = delay + static_cast<size_t>(rt60_s * kRateHz);
  std::vector<float> h(length, 0.f);
  h[delay] = 0.5f;
  for (int r = 0; r < 6; ++r) {
    size_t at = delay + 48 + static_cast<size_t>((0.5f + 0.5f * rnd.Uniform()) * 960);
    h[at] += 0.12f * rnd.Uniform();
  }
  const float decay = -6.9078f / (rt60_s * kRateHz);  // amplitude: 60 dB over rt60
  double tail_energy = 0;
  std::vector<float> tail(length - delay, 0.f);
  for (size_t i = 0; i < tail.size(); ++i) {
    tail[i] = std::exp(decay * i) * rnd.Uniform();
    tail_energy += tail[i] * tail[i];
  }
  const float tail_gain = static_cast<float>(std::sqrt(0.1 * 0.25 / tail_energy));
  for (size_t i = 0; i < tail.size(); ++i) h[delay + i] += tail_gain * tail[i];
  return h;
}

// y[from, to) = (x * h)[from, to), by overlap-add FFT convolution.
void Convolve(const std::vector<float>& x, const std::vector<float>& h, size_t from, size_t to,
              std::vector<float>& y) {
  size_t nfft = 1;
  while (nfft < 2 * h.size()) nfft *= 2;
  const size_t block = nfft - h.size() + 1;
  const size_t bins = nfft / 2 + 1;
  kiss_fftr_cfg fwd = kiss_fftr_alloc(static_cast<int>(nfft), 0, nullptr, nullptr);
  kiss_fftr_cfg inv = kiss_fftr_alloc(static_cast<int>(nfft), 1, nullptr, nullptr);
  std::vector<float> time(nfft, 0.f);
  std::vector<kiss_fft_cpx> hf(bins), xf(bins);
  std::copy(h.begin(), h.end(), time.begin());
  kiss_fftr(fwd, time.data(), hf.data());
  std::vector<float> full(to + nfft, 0.f);
  for (size_t start = 0; start < to; start += block) {
    std::fill(time.begin(), time.end(), 0.f);
    for (size_t i = 0; i < block && start + i < to; ++i) time[i] = x[start + i];
    kiss_fftr(fwd, time.data(), xf.data());
    for (size_t k = 0; k < bins; ++k) {
      kiss_fft_cpx a = xf[k], b = hf[k];
      xf[k] = {a.r * b.r - a.i * b.i, a.r * b.i + a.i * b.r};
    }
    kiss_fftri(inv, xf.data(), time.data());
    for (size_t i = 0; i < nfft; ++i) full[start + i] += time[i] / static_cast<float>(nfft);
  }
  for (size_t n = from; n < to; ++n) y[n] = full[n];
  kiss_fftr_free(fwd);
  kiss_fftr_free(inv);
}

}  // namespace

std::vector<ScenarioSpec> StandardScenarios() {
  return {
      {"single_rt020_d020", 0.2f, 20},
      {"single_rt040_d100", 0.4f, 100},
      {"single_rt060_d300", 0.6f, 300},
      {"double_talk_rt030_d060", 0.3f, 60, 6.f, 9.f},
      {"path_change_rt040_d080", 0.4f, 80, -1.f, -1.f, 5.f},
  };
}

Scenario Generate(const ScenarioSpec& details, float seconds) {
  const size_t n = static_cast<size_t>(seconds * kRateHz);
  Scenario s;
  s.details = details;
  s.far_end = SpeechLike(n, 120.f, 1);
  s.echo.assign(n, 0.f);
  const size_t change =
      details.path_change_at_s >= 0.f ? static_cast<size_t>(details.path_change_at_s * kRateHz) : n;
  Convolve(s.far_end, RoomResponse(details.rt60_s, details.delay_ms, 2), 0, change, s.echo);
  if (change < n) {
    // The second path: another room, 6 dB louder, 15 ms further away.
    auto h = RoomResponse(details.rt60_s, details.delay_ms + 15, 3);
    for (float& v : h) v *= 2.f;
    Convolve(s.far_end, h, change, n, s.echo);
  }
  s.near_end.assign(n, 0.f);
  if (details.double_talk_from_s >= 0.f) {
    auto voice = SpeechLike(n, 210.f, 4);
    size_t from = static_cast<size_t>(details.double_talk_from_s * kRateHz);
    size_t to = std::min(n, static_cast<size_t>(details.double_talk_to_s * kRateHz));
    for (size_t i = from; i < to; ++i) s.near_end[i] = 0.5f * voice[i];
  }
  Random noise(5);
  s.mic.resize(n);
  for (size_t i = 0; i < n; ++i) s.mic[i] = s.echo[i] + s.near_end[i] + 0.0005f * noise.Uniform();
  return s;
}

}  // namespace aec_quality
