#include <cstdio>

#include "macsim/avfaudio.h"

namespace macsim {

AVAudioFormat::AVAudioFormat(AVAudioCommonFormat commonFormat, double sampleRate, uint32_t channelCount,
                             bool interleaved)
    : commonFormat_(commonFormat), sampleRate_(sampleRate), channelCount_(channelCount), interleaved_(interleaved) {}

std::string AVAudioFormat::description() const {
  char text[128];
  std::snprintf(text, sizeof text, "<AVAudioFormat: %2u ch, %6.0f Hz, %s%s>", channelCount_, sampleRate_,
                commonFormat_ == AVAudioCommonFormat::pcmFormatFloat32 ? "Float32" : "Int16",
                channelCount_ > 1 && !interleaved_ ? ", deinterleaved" : "");
  return text;
}

bool AVAudioFormat::operator==(const AVAudioFormat& other) const {
  // One channel is laid out the same way interleaved or not.
  bool sameLayout = interleaved_ == other.interleaved_ || channelCount_ == 1;
  return commonFormat_ == other.commonFormat_ && sampleRate_ == other.sampleRate_ &&
         channelCount_ == other.channelCount_ && sameLayout;
}

}  // namespace macsim
