#include "voice_changer.h"

#include <algorithm>
#include <limits>

namespace sonalith {
namespace {

// Analysis block and interval of the engine, fixed sample counts whatever the sample rate
// (60 ms and 15 ms at 48 kHz).
constexpr int32_t kEngineBlockSamples = 2880;
constexpr int32_t kEngineIntervalSamples = 720;
constexpr size_t kMaxEngineCall = static_cast<size_t>(std::numeric_limits<int32_t>::max());

}  // namespace

VoiceChanger VoiceChanger::create() {
  Shifter shifter(vc_create());
  vc_configure(shifter.get(), kEngineBlockSamples, kEngineIntervalSamples);
  vc_reset(shifter.get());
  // Summed as 32-bit integers, as the engine reports them; a negative sum means no fade.
  const int32_t latency = vc_input_latency(shifter.get()) + vc_output_latency(shifter.get());
  return VoiceChanger(std::move(shifter), static_cast<uint64_t>(std::max<int32_t>(latency, 0)));
}

void VoiceChanger::start() {
  vc_reset(shifter_.get());
  fade_pos_ = 0;
}

void VoiceChanger::set_params(float pitch_semitones, float formant_semitones) {
  vc_set_params(shifter_.get(), pitch_semitones, formant_semitones);
}

void VoiceChanger::process(float* block, size_t n) {
  if (n == 0) return;
  if (dry_.size() < n) {
    dry_.resize(n, 0.0f);
    wet_.resize(n, 0.0f);
  }
  std::copy(block, block + n, dry_.begin());
  // The engine counts in 32-bit integers; a longer block goes through in pieces.
  for (size_t done = 0; done < n;) {
    const auto piece = static_cast<int32_t>(std::min<size_t>(n - done, kMaxEngineCall));
    vc_process(shifter_.get(), dry_.data() + done, piece, wet_.data() + done, piece);
    done += static_cast<size_t>(piece);
  }

  const float fade_len = static_cast<float>(fade_len_);
  for (size_t i = 0; i < n; ++i) {
    const uint64_t p = fade_pos_ + i;
    const float h = p < fade_len_ ? static_cast<float>(p) / fade_len : 1.0f;
    block[i] = (1.0f - h) * dry_[i] + h * wet_[i];
  }
  fade_pos_ += n;
}

}  // namespace sonalith
