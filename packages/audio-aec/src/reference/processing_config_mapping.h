#pragma once

#include "audio_processing.h"
#include "processing_config.h"

namespace sonalith::aec {

// The module configuration for a processing configuration: echo cancellation, noise
// suppression and adaptive digital gain as switched, everything else off; agc values clamped
// to the ranges the gain control supports.
apm::AudioProcessing::Config MapProcessingConfig(const ProcessingConfig& config);

}  // namespace sonalith::aec
