#pragma once

namespace sonalith {

// The largest pitch or formant shift, in semitones, that reaches the shared voice engine.
inline constexpr float kMaxVoiceShiftSemitones = 24.0f;

// Limits a requested shift for the engine: narrowed to float, a value that is not finite
// becomes 0 and the rest is clamped to +-24 semitones.
float limit_voice_shift(double semitones);

}  // namespace sonalith
