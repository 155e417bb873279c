#pragma once

#include <optional>
#include <string>
#include <vector>

namespace aec_quality {

constexpr int kRateHz = 48000;
// How long the quality tool runs each room.
constexpr float kScenarioSeconds = 12.f;

enum class FarEndKind {
  kHarmonic,     // voiced speech-like syllables: a glottal pulse train through formants
  kNoiseBursts,  // low-passed noise in bursts of a few hundred milliseconds
  kSilent,       // nobody at the far end: the near end alone
  kRecorded,     // a human recording, as a call plays it
};

enum class RoomKind {
  kDirectTap,   // a strong direct path, a few reflections and a weak diffuse tail
  kReverberant, // a decaying random response with no tap standing out
};

struct ScenarioSettings {
  std::string name;
  float rt60_s;
  int delay_ms;
  RoomKind room = RoomKind::kDirectTap;
  FarEndKind far = FarEndKind::kHarmonic;
  float far_dbfs = -20.f;      // RMS of the far end while it talks
  float echo_db = -10.f;       // echo energy relative to the far end's
  float noise_dbfs = -71.f;    // white background noise at the microphone
  float double_talk_from_s = -1.f;  // near-end speech in [from, to); none when negative
  float double_talk_to_s = -1.f;
  float change_at_s = -1.f;    // the echo path changes here; none when negative
  int changed_delay_ms = -1;   // delay after the change (the same delay when negative)
  float changed_gain_db = 0.f; // echo gain step at the change
  bool changed_room = false;   // another room response after the change
  int recording = 1;           // the recording a recorded far end starts with
  unsigned room_seed = 2;      // draws the room's response (the next seed after a change)
};

struct Scenario {
  ScenarioSettings details;
  std::vector<float> far_end;
  std::vector<float> echo;      // the far end's echo alone, as it reaches the microphone
  std::vector<float> near_end;  // clean near-end speech (zero outside double talk)
  std::vector<float> mic;       // echo + near end + background noise
  int delay_ms_at_end = 0;
};

// The fixed scenario set: rooms with a direct path across reverberation times and delays,
// reverberant rooms without one at realistic levels and noise, double talk, a delay jump, an
// echo-path change and gain step, a near end alone, and reverberant rooms with recorded speech
// at the far end, alone and under a recorded near-end talker.
std::vector<ScenarioSettings> StandardScenarios();
// Ten reverberant rooms with a recorded far end, drawn at random from the same ranges as the
// recorded rooms above (RT60 0.2-0.62 s, delays 40-320 ms, far end at -36 to -22 dBFS, echo at
// -8 to 0 dB), each alone and under double talk: rooms no parameter was tuned on. Each set
// number gives its own draw, the same on every run.
std::vector<ScenarioSettings> DrawnScenarios(unsigned set);
Scenario Generate(const ScenarioSettings& details, float seconds);
// The room of that name in the list, if it is there.
std::optional<ScenarioSettings> FindScenario(const std::vector<ScenarioSettings>& list,
                                             const std::string& name);

// A human recording (16 kHz, brought to 48 kHz) from the speech-recognition test data, or a
// speech-like signal when those files are not installed; n samples at rms_dbfs, looped.
std::vector<float> RecordedSpeech(size_t n, float rms_dbfs, int which);
bool RecordedSpeechAvailable();
// Several recorded talkers at once, each starting elsewhere in the recordings.
std::vector<float> Babble(size_t n, int talkers);
// Steady background noise with a gentle downward spectral tilt.
std::vector<float> StationaryNoise(size_t n);

}  // namespace aec_quality
