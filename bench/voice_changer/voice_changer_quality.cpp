// Accuracy of the voice changer's engine beside Rubber Band: the fundamental after a
// transpose, the spectral envelope after a formant shift, and the reported against the
// measured delay. Prints one line per measurement; exits with 1 if the engine misses a bound.
// With --engine-only (as the test command runs it) only the engine is measured.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "voice_engine/voice_engine.h"
#include "rubber_band_peer.h"
#include "signals.h"

namespace {

using sonalith::voice::testing::autocorrelation_frequency;
using sonalith::voice::testing::kSampleRate;
using sonalith::voice::testing::sine;
using sonalith::voice::testing::zero_crossing_frequency;

constexpr size_t kBlock = 480;
constexpr size_t kLength = 96000;  // 2 s
constexpr size_t kSettle = 19200;  // skip 0.4 s of start-up before measuring
constexpr double kPitchBound = 0.01;
constexpr double kFormantBound = 0.05;
constexpr double kIntervalSamples = 720.0;

struct Run {
  std::vector<float> output;  // aligned so that the shifted input starts at `delay`
  double reported_delay;
};

using Shifter = std::function<Run(const std::vector<float>&, double pitch, double formant)>;

Run run_engine(const std::vector<float>& input, double pitch, double formant) {
  vc_shifter* shifter = vc_create();
  vc_configure(shifter, 2880, 720);
  vc_set_params(shifter, static_cast<float>(pitch), static_cast<float>(formant));
  Run run{std::vector<float>(input.size()),
          static_cast<double>(vc_input_latency(shifter) + vc_output_latency(shifter))};
  for (size_t at = 0; at + kBlock <= input.size(); at += kBlock) {
    vc_process(shifter, input.data() + at, kBlock, run.output.data() + at, kBlock);
  }
  vc_destroy(shifter);
  return run;
}

Shifter rubber_band(voice_bench::PeerEngine engine) {
  return [engine](const std::vector<float>& input, double pitch, double formant) {
    const double formant_scale = formant == 0.0 ? 0.0 : std::pow(2.0, formant / 12.0);
    voice_bench::RubberBandPeer peer(engine, std::pow(2.0, pitch / 12.0), formant_scale);
    Run run{{}, static_cast<double>(peer.start_delay())};
    std::vector<float> padded = input;
    padded.resize(input.size() + 16384, 0.0f);
    for (size_t at = 0; at + kBlock <= padded.size(); at += kBlock) {
      peer.process(padded.data() + at, kBlock, run.output);
    }
    run.output.resize(input.size(), 0.0f);
    return run;
  };
}

// A voiced sound: harmonics of f0 under an envelope with two Gaussian formants.
struct Formants {
  double f1, width1, f2, width2;
};
constexpr Formants kVowel{800.0, 250.0, 2400.0, 400.0};

double vowel_envelope(double hz) {
  const auto bump = [](double x, double centre, double width) {
    return std::exp(-(x - centre) * (x - centre) / (2.0 * width * width));
  };
  return 0.01 + bump(hz, kVowel.f1, kVowel.width1) + 0.6 * bump(hz, kVowel.f2, kVowel.width2);
}

std::vector<float> vowel(double f0, size_t count) {
  std::vector<double> sum(count, 0.0);
  for (int h = 1; h * f0 < 8000.0; ++h) {
    const double hz = h * f0;
    const double amplitude = 0.12 * vowel_envelope(hz);
    const double phase = 0.7 * h * h;  // spread the peaks of the waveform
    for (size_t n = 0; n < count; ++n) {
      sum[n] += amplitude * std::sin(2.0 * std::numbers::pi * hz * n / kSampleRate + phase);
    }
  }
  return std::vector<float>(sum.begin(), sum.end());
}

// Amplitude of the component at hz over the steady part, Hann-weighted.
double amplitude_at(const std::vector<float>& x, double hz) {
  const size_t begin = kSettle;
  const size_t count = x.size() - begin - 4800;
  double re = 0.0;
  double im = 0.0;
  for (size_t n = 0; n < count; ++n) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / count);
    const double angle = 2.0 * std::numbers::pi * hz * n / kSampleRate;
    re += w * x[begin + n] * std::cos(angle);
    im -= w * x[begin + n] * std::sin(angle);
  }
  return std::hypot(re, im);
}

// The envelope peak near `guess`: the loudest harmonic within +-35 %, refined by a parabola
// through the log amplitudes of it and its two neighbours.
double envelope_peak(const std::vector<float>& x, double f0, double guess) {
  const int low = std::max(2, static_cast<int>(std::ceil(guess * 0.65 / f0)));
  const int high = static_cast<int>(std::floor(guess * 1.35 / f0));
  int best = low;
  double best_amplitude = -1.0;
  for (int h = low; h <= high; ++h) {
    const double a = amplitude_at(x, h * f0);
    if (a > best_amplitude) {
      best_amplitude = a;
      best = h;
    }
  }
  const double a = std::log(amplitude_at(x, (best - 1) * f0) + 1e-12);
  const double b = std::log(best_amplitude + 1e-12);
  const double c = std::log(amplitude_at(x, (best + 1) * f0) + 1e-12);
  const double curvature = a - 2.0 * b + c;
  const double offset = curvature < 0.0 ? 0.5 * (a - c) / curvature : 0.0;
  return (best + offset) * f0;
}

double steady_frequency(const std::vector<float>& x, bool pure) {
  const float* from = x.data() + kSettle;
  const size_t count = x.size() - kSettle - 4800;
  return pure ? zero_crossing_frequency(from, count) : autocorrelation_frequency(from, 19200);
}

// Where a signal first reaches half its final level, smoothed over 5 ms.
double onset(const std::vector<float>& x) {
  constexpr size_t kWindow = 240;
  double steady = 0.0;
  for (size_t n = x.size() - 9600; n < x.size() - 4800; ++n) steady = std::max(steady, std::fabs(double{x[n]}));
  double sum = 0.0;
  for (size_t n = 0; n < x.size(); ++n) {
    sum += std::fabs(x[n]);
    if (n >= kWindow) sum -= std::fabs(x[n - kWindow]);
    // The mean of |sin| is 2/pi of its peak; the window's centre is kWindow / 2 back.
    if (n >= kWindow && sum / kWindow >= 0.5 * steady * 2.0 / std::numbers::pi) {
      return static_cast<double>(n) - kWindow / 2.0;
    }
  }
  return -1.0;
}

struct Verdict {
  bool ok = true;
  void check(const char* who, bool engine_is_judged, bool pass) {
    if (engine_is_judged && !pass) ok = false;
    std::printf("  %s\n", pass ? "ok" : (engine_is_judged ? "FAIL" : "(outside bound)"));
    (void)who;
  }
};

void measure_pitch(const char* name, const Shifter& shift, bool judged, Verdict& verdict) {
  struct Signal {
    std::string label;
    std::vector<float> samples;
    double f0;
    bool pure;
  };
  const std::vector<Signal> signals = {
      {"tone 150 Hz", sine(150.0, kLength), 150.0, true},
      {"tone 220 Hz", sine(220.0, kLength), 220.0, true},
      {"tone 440 Hz", sine(440.0, kLength), 440.0, true},
      {"vowel f0 140 Hz", vowel(140.0, kLength), 140.0, false},
  };
  for (const Signal& s : signals) {
    for (double semitones : {-12.0, -5.0, 5.0, 12.0}) {
      const Run run = shift(s.samples, semitones, 0.0);
      const double target = s.f0 * std::pow(2.0, semitones / 12.0);
      const double measured = steady_frequency(run.output, s.pure);
      const double error = std::fabs(measured / target - 1.0);
      std::printf("%-22s pitch %-16s %+5.0f st: target %8.2f Hz measured %8.2f Hz error %6.3f %%",
                  name, s.label.c_str(), semitones, target, measured, 100.0 * error);
      verdict.check(name, judged, error <= kPitchBound);
    }
  }
}

void measure_formants(const char* name, const Shifter& shift, bool judged, Verdict& verdict) {
  constexpr double kF0 = 110.0;
  const std::vector<float> input = vowel(kF0, kLength);
  const double in_f1 = envelope_peak(input, kF0, kVowel.f1);
  const double in_f2 = envelope_peak(input, kF0, kVowel.f2);
  for (double semitones : {-4.0, 4.0}) {
    const double ratio = std::pow(2.0, semitones / 12.0);
    const Run run = shift(input, 0.0, semitones);
    const double f0 = steady_frequency(run.output, false);
    const double f1 = envelope_peak(run.output, kF0, in_f1 * ratio);
    const double f2 = envelope_peak(run.output, kF0, in_f2 * ratio);
    const double e0 = std::fabs(f0 / kF0 - 1.0);
    const double e1 = std::fabs(f1 / (in_f1 * ratio) - 1.0);
    const double e2 = std::fabs(f2 / (in_f2 * ratio) - 1.0);
    std::printf("%-22s formant %+3.0f st: F1 %6.1f -> %6.1f Hz (want %6.1f, %5.2f %%), "
                "F2 %6.1f -> %6.1f Hz (want %6.1f, %5.2f %%), f0 %7.2f Hz (%5.3f %%)",
                name, semitones, in_f1, f1, in_f1 * ratio, 100.0 * e1, in_f2, f2, in_f2 * ratio,
                100.0 * e2, f0, 100.0 * e0);
    verdict.check(name, judged, e1 <= kFormantBound && e2 <= kFormantBound && e0 <= kPitchBound);
  }
}

void measure_latency(const char* name, const Shifter& shift, bool judged, Verdict& verdict) {
  // A tone that starts after 0.25 s: compare where input and output reach half level.
  std::vector<float> burst = sine(300.0, kLength);
  std::fill(burst.begin(), burst.begin() + 12000, 0.0f);
  const double input_onset = onset(burst);
  for (double semitones : {-12.0, 0.0, 12.0}) {
    const Run run = shift(burst, semitones, 0.0);
    const double measured = onset(run.output) - input_onset;
    const double gap = std::fabs(measured - run.reported_delay);
    std::printf("%-22s latency %+5.0f st: reported %6.0f measured %7.1f samples (off by %6.1f)",
                name, semitones, run.reported_delay, measured, gap);
    verdict.check(name, judged, gap <= kIntervalSamples);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool engine_only = argc > 1 && std::string(argv[1]) == "--engine-only";
  struct Contender {
    const char* name;
    Shifter shift;
    bool judged;
  };
  const std::vector<Contender> contenders = {
      {"engine", run_engine, true},
      {"rubberband-finer", rubber_band(voice_bench::PeerEngine::kFiner), false},
      {"rubberband-faster", rubber_band(voice_bench::PeerEngine::kFaster), false},
  };
  Verdict verdict;
  for (const Contender& c : contenders) {
    if (engine_only && !c.judged) continue;
    measure_pitch(c.name, c.shift, c.judged, verdict);
    measure_formants(c.name, c.shift, c.judged, verdict);
    measure_latency(c.name, c.shift, c.judged, verdict);
  }
  std::printf("engine %s\n", verdict.ok ? "within all bounds" : "OUTSIDE A BOUND");
  return verdict.ok ? 0 : 1;
}
