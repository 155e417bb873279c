#include "rubber_band_peer.h"

#include <rubberband/RubberBandStretcher.h>

namespace voice_bench {

using RubberBand::RubberBandStretcher;

namespace {
constexpr size_t kSampleRate = 48000;
constexpr size_t kMaxBlock = 8192;
}  // namespace

RubberBandPeer::RubberBandPeer(PeerEngine engine, double pitch_scale, double formant_scale)
    : scratch_(kMaxBlock) {
  RubberBandStretcher::Options options = RubberBandStretcher::OptionProcessRealTime |
                                         RubberBandStretcher::OptionPitchHighConsistency;
  options |= engine == PeerEngine::kFiner ? RubberBandStretcher::OptionEngineFiner
                                          : RubberBandStretcher::OptionEngineFaster;
  if (formant_scale > 0.0) options |= RubberBandStretcher::OptionFormantPreserved;
  stretcher_ = std::make_unique<RubberBandStretcher>(kSampleRate, 1, options, 1.0, pitch_scale);
  if (formant_scale > 0.0) stretcher_->setFormantScale(formant_scale);
  stretcher_->setMaxProcessSize(kMaxBlock);
}

RubberBandPeer::~RubberBandPeer() = default;

void RubberBandPeer::process(const float* block, size_t count, std::vector<float>& output) {
  const float* inputs[1] = {block};
  stretcher_->process(inputs, count, false);
  float* outputs[1] = {scratch_.data()};
  for (int ready = stretcher_->available(); ready > 0; ready = stretcher_->available()) {
    const size_t got = stretcher_->retrieve(outputs, std::min<size_t>(ready, kMaxBlock));
    output.insert(output.end(), scratch_.begin(), scratch_.begin() + static_cast<long>(got));
  }
}

size_t RubberBandPeer::start_delay() const { return stretcher_->getStartDelay(); }

}  // namespace voice_bench
