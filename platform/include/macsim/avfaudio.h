// AVFAudio stand-in: PCM formats, buffers and the format converter, backed by libswresample.
// Shapes follow the framework's classes; Objective-C's nil is nullptr and errors are NSError values.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "macsim/export.h"
#include "macsim/ns_error.h"

namespace macsim {

enum class AVAudioCommonFormat { pcmFormatFloat32, pcmFormatInt16 };

class MACSIM_API AVAudioFormat {
 public:
  AVAudioFormat(AVAudioCommonFormat commonFormat, double sampleRate, uint32_t channelCount, bool interleaved);

  AVAudioCommonFormat commonFormat() const { return commonFormat_; }
  double sampleRate() const { return sampleRate_; }
  uint32_t channelCount() const { return channelCount_; }
  bool isInterleaved() const { return interleaved_; }
  std::string description() const;

  bool operator==(const AVAudioFormat& other) const;

 private:
  AVAudioCommonFormat commonFormat_;
  double sampleRate_;
  uint32_t channelCount_;
  bool interleaved_;
};

using AVAudioFrameCount = uint32_t;
using AVAudioPacketCount = uint32_t;

// Non-interleaved storage: one contiguous run of samples per channel.
class MACSIM_API AVAudioPCMBuffer {
 public:
  AVAudioPCMBuffer(const AVAudioFormat& format, AVAudioFrameCount frameCapacity);
  // The channel pointers point into this object's own storage.
  AVAudioPCMBuffer(const AVAudioPCMBuffer&) = delete;
  AVAudioPCMBuffer& operator=(const AVAudioPCMBuffer&) = delete;

  const AVAudioFormat& format() const { return format_; }
  AVAudioFrameCount frameCapacity() const { return frameCapacity_; }
  AVAudioFrameCount frameLength() const { return frameLength_; }
  // Clamped to the capacity, as the framework does.
  void setFrameLength(AVAudioFrameCount length);

  // nullptr unless the buffer holds samples of that type.
  float* const* floatChannelData();
  int16_t* const* int16ChannelData();
  const float* const* floatChannelData() const;
  const int16_t* const* int16ChannelData() const;

 private:
  AVAudioFormat format_;
  AVAudioFrameCount frameCapacity_;
  AVAudioFrameCount frameLength_ = 0;
  std::vector<std::vector<float>> floatChannels_;
  std::vector<std::vector<int16_t>> int16Channels_;
  std::vector<float*> floatPointers_;
  std::vector<int16_t*> int16Pointers_;
};

enum class AVAudioConverterInputStatus { haveData, noDataNow, endOfStream };
enum class AVAudioConverterOutputStatus { haveData, inputRanDry, endOfStream, error };

// The input block: asked for packets, answers a buffer (or nullptr) and sets the status.
using AVAudioConverterInputBlock =
    std::function<const AVAudioPCMBuffer*(AVAudioPacketCount packetCount, AVAudioConverterInputStatus& status)>;

class MACSIM_API AVAudioConverter {
 public:
  // nullptr when no conversion between the two formats is possible.
  static std::unique_ptr<AVAudioConverter> make(const AVAudioFormat& from, const AVAudioFormat& to);
  ~AVAudioConverter();
  AVAudioConverter(const AVAudioConverter&) = delete;
  AVAudioConverter& operator=(const AVAudioConverter&) = delete;

  const AVAudioFormat& inputFormat() const { return from_; }
  const AVAudioFormat& outputFormat() const { return to_; }

  // Fills `output` from the input block until the output is full or the input has ended.
  // On the error status, `error` receives the converter's error when it has one.
  AVAudioConverterOutputStatus convert(AVAudioPCMBuffer& output, std::optional<NSError>& error,
                                       const AVAudioConverterInputBlock& inputBlock);

 private:
  struct Resampler;
  AVAudioConverter(const AVAudioFormat& from, const AVAudioFormat& to, std::unique_ptr<Resampler> resampler);

  AVAudioFormat from_;
  AVAudioFormat to_;
  std::unique_ptr<Resampler> resampler_;
};

}  // namespace macsim
