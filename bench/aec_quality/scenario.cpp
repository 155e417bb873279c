#include "scenario.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <numbers>

#include <kiss_fftr.h>

#include "wav_file.h"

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
std::vector<float> DirectTapRoom(float rt60_s, int delay_ms, uint32_t seed) {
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

// Decaying random response from the delay on, rising over the first 3 ms, with total energy
// gain_db: no single tap stands out, as in a room where the talker does not face the mic.
std::vector<float> ReverberantRoom(float rt60_s, int delay_ms, float gain_db, uint32_t seed) {
  Random rnd(seed);
  const size_t delay = static_cast<size_t>(delay_ms) * kRateHz / 1000;
  const size_t length = delay + static_cast<size_t>(rt60_s * kRateHz);
  std::vector<float> h(length, 0.f);
  const float decay = -6.9078f / (rt60_s * kRateHz);
  const float rise = kRateHz * 0.003f;
  double energy = 0;
  for (size_t i = delay; i < length; ++i) {
    const float t = static_cast<float>(i - delay);
    h[i] = std::exp(decay * t) * (1.f - std::exp(-t / rise)) * rnd.Uniform();
    energy += static_cast<double>(h[i]) * h[i];
  }
  const float scale = static_cast<float>(std::sqrt(std::pow(10.0, gain_db / 10.0) / energy));
  for (float& v : h) v *= scale;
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

// Low-passed noise (two poles at about 2 kHz) in bursts of 150-550 ms with pauses of
// 100-400 ms: a far end without any pitch for the delay estimator to lean on.
std::vector<float> NoiseBursts(size_t n, uint32_t seed) {
  Random rnd(seed);
  std::vector<float> out(n, 0.f);
  float lp1 = 0.f, lp2 = 0.f, envelope = 0.f;
  const float a = 0.23f;  // one-pole coefficient for about 2 kHz at 48 kHz
  size_t i = 0;
  while (i < n) {
    const size_t burst = static_cast<size_t>((0.35f + 0.2f * rnd.Uniform()) * kRateHz);
    const size_t pause = static_cast<size_t>((0.25f + 0.15f * rnd.Uniform()) * kRateHz);
    for (size_t k = 0; k < burst + pause && i < n; ++k, ++i) {
      envelope += 0.004f * ((k < burst ? 1.f : 0.f) - envelope);
      lp1 += a * (rnd.Uniform() - lp1);
      lp2 += a * (lp1 - lp2);
      out[i] = envelope * lp2;
    }
  }
  return out;
}

// Scales x so that its 20 ms windows with sound (within 30 dB of the loudest) have rms_dbfs.
void NormalizeActive(std::vector<float>& x, float rms_dbfs) {
  const size_t w = kRateHz / 50;
  std::vector<double> energies;
  for (size_t i = 0; i + w <= x.size(); i += w) {
    double e = 0;
    for (size_t j = i; j < i + w; ++j) e += static_cast<double>(x[j]) * x[j];
    energies.push_back(e);
  }
  const double loudest = energies.empty() ? 0 : *std::max_element(energies.begin(), energies.end());
  double sum = 0;
  size_t count = 0;
  for (double e : energies) {
    if (e > loudest * 1e-3) sum += e, count += w;
  }
  if (count == 0) return;
  const float gain = static_cast<float>(std::pow(10.0, rms_dbfs / 20.0) / std::sqrt(sum / count));
  for (float& v : x) v *= gain;
}

constexpr const char* kRecordingFolder = "/usr/share/pocketsphinx/test/data/librivox/";
constexpr const char* kRecordings[] = {
    "sense_and_sensibility_01_austen_64kb-0870.wav",
    "sense_and_sensibility_01_austen_64kb-0890.wav",
    "sense_and_sensibility_01_austen_64kb-0920.wav",
    "sense_and_sensibility_01_austen_64kb-0880.wav",
    "sense_and_sensibility_01_austen_64kb-0930.wav",
};

// 16 kHz to 48 kHz: zeros between samples, then a windowed-sinc low-pass at 7.6 kHz.
std::vector<float> Upsample3(const std::vector<float>& in) {
  constexpr int kHalf = 48;
  std::vector<float> taps(2 * kHalf + 1);
  for (int i = -kHalf; i <= kHalf; ++i) {
    const double x = i / 3.0 * 0.95;
    const double sinc = i == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * i / (kHalf + 1));
    taps[i + kHalf] = static_cast<float>(0.95 * sinc * window);
  }
  std::vector<float> out(in.size() * 3, 0.f);
  for (size_t n = 0; n < out.size(); ++n) {
    float acc = 0.f;
    for (int i = -kHalf; i <= kHalf; ++i) {
      const long m = static_cast<long>(n) - i;
      if (m < 0 || m % 3 != 0 || static_cast<size_t>(m / 3) >= in.size()) continue;
      acc += taps[i + kHalf] * in[m / 3];
    }
    out[n] = acc;
  }
  return out;
}

// A recorded talker at both ends: each recorded room again, with a recorded near end talking
// over the far end for three seconds.
void AddDoubleTalk(std::vector<ScenarioSettings>& list) {
  const size_t rooms = list.size();
  for (size_t i = 0; i < rooms; ++i) {
    if (list[i].far != FarEndKind::kRecorded) continue;
    ScenarioSettings talk = list[i];
    talk.name += "_dtalk";
    talk.double_talk_from_s = 6.f;
    talk.double_talk_to_s = 9.f;
    list.push_back(talk);
  }
}

}  // namespace

bool RecordedSpeechAvailable() {
  return std::filesystem::exists(std::string(kRecordingFolder) + kRecordings[0]);
}

std::vector<float> RecordedSpeech(size_t n, float rms_dbfs, int which) {
  std::vector<float> speech;
  int rate = 0;
  std::vector<float> samples;
  const size_t count = std::size(kRecordings);
  for (size_t k = 0; k < count && speech.size() < n; ++k) {
    const char* file = kRecordings[(static_cast<size_t>(which) + k) % count];
    if (!ReadWav(std::string(kRecordingFolder) + file, samples, rate) || rate != 16000) continue;
    auto up = Upsample3(samples);
    speech.insert(speech.end(), up.begin(), up.end());
  }
  if (speech.empty()) speech = SpeechLike(n, 190.f, 40 + static_cast<uint32_t>(which));
  std::vector<float> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = speech[i % speech.size()];
  NormalizeActive(out, rms_dbfs);
  return out;
}

std::vector<float> Babble(size_t n, int talkers) {
  std::vector<float> out(n, 0.f);
  for (int t = 0; t < talkers; ++t) {
    auto voice = RecordedSpeech(n, -26.f, 1 + t);
    const size_t offset = static_cast<size_t>(t) * kRateHz * 17 / 10;
    for (size_t i = 0; i < n; ++i) out[i] += voice[(i + offset) % n];
  }
  return out;
}

std::vector<float> StationaryNoise(size_t n) {
  Random rnd(77);
  std::vector<float> out(n);
  float lp = 0.f;
  // White noise with a gentle tilt: half of it through a one-pole low-pass at about 1 kHz.
  for (float& v : out) {
    const float w = rnd.Uniform();
    lp += 0.12f * (w - lp);
    v = 0.5f * w + 2.f * lp;
  }
  return out;
}

std::vector<ScenarioSettings> StandardScenarios() {
  using F = FarEndKind;
  using R = RoomKind;
  std::vector<ScenarioSettings> list = {
      {"single_rt020_d020", 0.2f, 20},
      {"single_rt040_d100", 0.4f, 100},
      {"single_rt060_d300", 0.6f, 300},
      {"double_talk_rt030_d060", 0.3f, 60, R::kDirectTap, F::kHarmonic, -20.f, -10.f, -71.f, 6.f, 9.f},
  };
  ScenarioSettings path_change{"path_change_rt040_d080", 0.4f, 80};
  path_change.change_at_s = 5.f;
  path_change.changed_delay_ms = 95;
  path_change.changed_gain_db = 6.f;
  path_change.changed_room = true;
  list.push_back(path_change);

  // Reverberant rooms without a direct tap, at realistic levels, over -55 dBFS of noise.
  auto room = [](std::string name, float rt60, int delay, F far, float far_dbfs, float echo_db) {
    ScenarioSettings s{std::move(name), rt60, delay, R::kReverberant, far, far_dbfs,
                       echo_db, -55.f};
    return s;
  };
  list.push_back(room("rev_rt020_d040_bursts", 0.2f, 40, F::kNoiseBursts, -24.f, -8.f));
  list.push_back(room("rev_rt035_d070_quiet", 0.35f, 70, F::kNoiseBursts, -34.f, -4.f));
  list.push_back(room("rev_rt035_d120_harmonic", 0.35f, 120, F::kHarmonic, -26.f, -6.f));
  ScenarioSettings dt = room("rev_rt050_d150_dtalk", 0.5f, 150, F::kHarmonic, -26.f, -2.f);
  dt.double_talk_from_s = 6.f;
  dt.double_talk_to_s = 9.f;
  list.push_back(dt);
  list.push_back(room("rev_rt060_d250_loud", 0.6f, 250, F::kHarmonic, -24.f, 0.f));
  list.push_back(room("rev_rt030_d300_bursts", 0.3f, 300, F::kNoiseBursts, -28.f, -6.f));
  ScenarioSettings jump = room("rev_rt035_jump_d070_d150", 0.35f, 70, F::kHarmonic, -26.f, -4.f);
  jump.change_at_s = 6.f;
  jump.changed_delay_ms = 150;
  list.push_back(jump);
  ScenarioSettings step =
      room("rev_rt035_d100_gain_step", 0.35f, 100, F::kNoiseBursts, -26.f, -8.f);
  step.change_at_s = 6.f;
  step.changed_gain_db = 6.f;
  list.push_back(step);
  ScenarioSettings alone = room("near_end_alone", 0.35f, 70, F::kSilent, -26.f, -4.f);
  alone.double_talk_from_s = 1.f;
  alone.double_talk_to_s = 11.f;
  list.push_back(alone);
  // A recorded talker at the far end: pauses, breaths, pitch and level as a call has them.
  list.push_back(room("rec_rt025_d090", 0.25f, 90, F::kRecorded, -30.f, -6.f));
  list.push_back(room("rec_rt040_d180", 0.4f, 180, F::kRecorded, -28.f, -3.f));
  list.push_back(room("rec_rt045_d130", 0.45f, 130, F::kRecorded, -32.f, -4.f));
  list.push_back(room("rec_rt055_d260", 0.55f, 260, F::kRecorded, -24.f, -1.f));
  // ... and with other talkers and other rooms, drawn after the rooms above were tuned on.
  auto recorded = [&](std::string name, float rt60, int delay, float far_dbfs, float echo_db,
                      int recording, unsigned seed) {
    ScenarioSettings s = room(std::move(name), rt60, delay, F::kRecorded, far_dbfs, echo_db);
    s.recording = recording;
    s.room_seed = seed;
    return s;
  };
  list.push_back(recorded("rec_rt030_d045", 0.3f, 45, -36.f, -8.f, 4, 14));
  list.push_back(recorded("rec_rt035_d210", 0.35f, 210, -22.f, -2.f, 2, 17));
  list.push_back(recorded("rec_rt050_d320", 0.5f, 320, -27.f, -6.f, 4, 19));
  list.push_back(recorded("rec_rt060_d110", 0.6f, 110, -30.f, -3.f, 3, 18));
  // Two rooms from a third draw, made after all of the above: long rooms whose filter models
  // little of the echo, where the echo canceller's alignment has been seen to walk late.
  list.push_back(recorded("rec_rt052_d100", 0.52f, 100, -27.f, -3.f, 0, 70));
  list.push_back(recorded("rec_rt060_d210", 0.6f, 210, -31.f, -6.f, 2, 72));
  AddDoubleTalk(list);
  return list;
}

std::vector<ScenarioSettings> DrawnScenarios(unsigned set) {
  Random rnd(1000u + 97u * set);
  auto between = [&rnd](float low, float high) {
    return low + (high - low) * 0.5f * (rnd.Uniform() + 1.f);
  };
  std::vector<ScenarioSettings> list;
  for (unsigned i = 0; i < 10; ++i) {
    ScenarioSettings s;
    s.rt60_s = between(0.2f, 0.62f);
    s.delay_ms = static_cast<int>(between(40.f, 320.f));
    s.room = RoomKind::kReverberant;
    s.far = FarEndKind::kRecorded;
    s.far_dbfs = between(-36.f, -22.f);
    s.echo_db = between(-8.f, 0.f);
    s.noise_dbfs = -55.f;
    s.recording = std::min(4, static_cast<int>(between(0.f, 5.f)));
    s.room_seed = 200u + 50u * set + i;
    char name[48];
    std::snprintf(name, sizeof name, "draw%u_%u_rt%03d_d%03d", set, i,
                  static_cast<int>(std::lround(s.rt60_s * 100.f)), s.delay_ms);
    s.name = name;
    list.push_back(s);
  }
  AddDoubleTalk(list);
  return list;
}

std::optional<ScenarioSettings> FindScenario(const std::vector<ScenarioSettings>& list,
                                             const std::string& name) {
  for (const ScenarioSettings& room : list) {
    if (room.name == name) return room;
  }
  return std::nullopt;
}

Scenario Generate(const ScenarioSettings& details, float seconds) {
  const size_t n = static_cast<size_t>(seconds * kRateHz);
  Scenario s;
  s.details = details;
  switch (details.far) {
    case FarEndKind::kHarmonic: s.far_end = SpeechLike(n, 120.f, 1); break;
    case FarEndKind::kNoiseBursts: s.far_end = NoiseBursts(n, 6); break;
    case FarEndKind::kSilent: s.far_end.assign(n, 0.f); break;
    case FarEndKind::kRecorded:
      s.far_end = RecordedSpeech(n, details.far_dbfs, details.recording);
      break;
  }
  if (details.far != FarEndKind::kSilent) NormalizeActive(s.far_end, details.far_dbfs);
  s.echo.assign(n, 0.f);
  const size_t change =
      details.change_at_s >= 0.f ? static_cast<size_t>(details.change_at_s * kRateHz) : n;
  auto response = [&](int delay_ms, float gain_db, unsigned seed) {
    if (details.room == RoomKind::kReverberant) {
      return ReverberantRoom(details.rt60_s, delay_ms, details.echo_db + gain_db, seed);
    }
    auto h = DirectTapRoom(details.rt60_s, delay_ms, seed);
    const float g = std::pow(10.f, gain_db / 20.f);
    for (float& v : h) v *= g;
    return h;
  };
  Convolve(s.far_end, response(details.delay_ms, 0.f, details.room_seed), 0, change, s.echo);
  s.delay_ms_at_end = details.delay_ms;
  if (change < n) {
    const int delay = details.changed_delay_ms >= 0 ? details.changed_delay_ms : details.delay_ms;
    const unsigned seed = details.changed_room ? details.room_seed + 1 : details.room_seed;
    Convolve(s.far_end, response(delay, details.changed_gain_db, seed), change, n, s.echo);
    s.delay_ms_at_end = delay;
  }
  s.near_end.assign(n, 0.f);
  if (details.double_talk_from_s >= 0.f) {
    const bool reverberant = details.room == RoomKind::kReverberant;
    std::vector<float> voice;
    if (reverberant) {
      voice = RecordedSpeech(n, -26.f, 0);
    } else {
      voice = SpeechLike(n, 210.f, 4);
      for (float& v : voice) v *= 0.5f;
    }
    size_t from = static_cast<size_t>(details.double_talk_from_s * kRateHz);
    size_t to = std::min(n, static_cast<size_t>(details.double_talk_to_s * kRateHz));
    for (size_t i = from; i < to; ++i) s.near_end[i] = voice[i - from];
  }
  Random noise(5);
  // Uniform noise of amplitude a has an RMS of a / sqrt(3).
  const float amplitude = std::sqrt(3.f) * std::pow(10.f, details.noise_dbfs / 20.f);
  s.mic.resize(n);
  for (size_t i = 0; i < n; ++i) s.mic[i] = s.echo[i] + s.near_end[i] + amplitude * noise.Uniform();
  return s;
}

}  // namespace aec_quality
