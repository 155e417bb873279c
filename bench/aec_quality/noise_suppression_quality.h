#pragma once

namespace aec_quality {

// The noise suppressor's four levels on a human recording mixed with stationary and babble
// noise at 0 to 20 dB SNR: noise removed, speech level kept, segmental SNR before and after,
// and time per frame.
void EvaluateNoiseSuppression();

}  // namespace aec_quality
