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
  vc_configure(kEngineBlockSamples, kEngineIntervalSamples);
  vc_reset();
  // Summed as 32-bit integers, as the engine reports them; a negative sum means no fade.
  const int32_t latency = vc_input_latency() + vc_output_latency();
  return VoiceChanger(static_cast<uint64_t>(std::max<int32_t>(latency, 0)));
}

void VoiceChanger::start() {
  vc_reset();
  fade_pos_ = 0;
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
    vc_process(dry_.data() + done, piece, wet_.data() + done, piece);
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
