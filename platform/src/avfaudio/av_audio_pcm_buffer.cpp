#include <algorithm>

#include "macsim/avfaudio.h"

namespace macsim {

AVAudioPCMBuffer::AVAudioPCMBuffer(const AVAudioFormat& format, AVAudioFrameCount frameCapacity)
    : format_(format), frameCapacity_(frameCapacity) {
  for (uint32_t channel = 0; channel < format.channelCount(); ++channel) {
    if (format.commonFormat() == AVAudioCommonFormat::pcmFormatFloat32) {
      floatChannels_.emplace_back(frameCapacity, 0.0f);
      floatPointers_.push_back(floatChannels_.back().data());
    } else {
      int16Channels_.emplace_back(frameCapacity, int16_t{0});
      int16Pointers_.push_back(int16Channels_.back().data());
    }
  }
}

void AVAudioPCMBuffer::setFrameLength(AVAudioFrameCount length) { frameLength_ = std::min(length, frameCapacity_); }

float* const* AVAudioPCMBuffer::floatChannelData() { return floatPointers_.empty() ? nullptr : floatPointers_.data(); }
int16_t* const* AVAudioPCMBuffer::int16ChannelData() { return int16Pointers_.empty() ? nullptr : int16Pointers_.data(); }
const float* const* AVAudioPCMBuffer::floatChannelData() const {
  return floatPointers_.empty() ? nullptr : floatPointers_.data();
}
const int16_t* const* AVAudioPCMBuffer::int16ChannelData() const {
  return int16Pointers_.empty() ? nullptr : int16Pointers_.data();
}

}  // namespace macsim
