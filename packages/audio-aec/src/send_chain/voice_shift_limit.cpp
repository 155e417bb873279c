#include "send_chain/voice_shift_limit.h"

#include <algorithm>
#include <cmath>

namespace sonalith {
namespace {

// Doubles of at least this magnitude round to an infinity when narrowed to float.
constexpr double kFloatOverflowThreshold = 0x1.ffffffp+127;

}  // namespace

float limit_voice_shift(double semitones) {
  // The shift is narrowed to float first, so a double beyond float range counts as an
  // infinity. Tested before the cast, which would be undefined for such values.
  if (!(std::fabs(semitones) < kFloatOverflowThreshold)) return 0.0f;
  const float value = static_cast<float>(semitones);
  return std::clamp(value, -kMaxVoiceShiftSemitones, kMaxVoiceShiftSemitones);
}

}  // namespace sonalith
