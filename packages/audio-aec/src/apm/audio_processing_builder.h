#pragma once

#include <memory>

#include "audio_processing.h"
#include "echo_control.h"

namespace sonalith::apm {

class AudioProcessingBuilder {
 public:
  // Without a factory the module uses our echo canceller with its default configuration.
  AudioProcessingBuilder& SetEchoControlFactory(std::unique_ptr<EchoControlFactory> factory) {
    echo_control_factory_ = std::move(factory);
    return *this;
  }
  // The module for 48 kHz mono streams; null with *error set to an AudioProcessing::Error when
  // it cannot be built.
  std::unique_ptr<AudioProcessing> Create(int* error);

 private:
  std::unique_ptr<EchoControlFactory> echo_control_factory_;
};

}  // namespace sonalith::apm
