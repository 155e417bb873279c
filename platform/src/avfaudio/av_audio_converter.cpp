// AVAudioConverter over libswresample. Buffers are stored one channel per plane, so both sides
// use the planar sample formats.
extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "macsim/avfaudio.h"
#include "speech_script_state.h"

namespace macsim {
namespace {

// The converter's errors are status codes, as the framework reports them.
constexpr const char* kStatusErrorDomain = "NSOSStatusErrorDomain";
constexpr long kParamError = -50;

AVSampleFormat planarFormat(const AVAudioFormat& format) {
  return format.commonFormat() == AVAudioCommonFormat::pcmFormatFloat32 ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16P;
}

bool convertible(const AVAudioFormat& format) {
  return format.channelCount() >= 1 && format.channelCount() <= 8 && format.sampleRate() >= 1 &&
         format.sampleRate() <= 768000;
}

std::vector<uint8_t*> planes(AVAudioPCMBuffer& buffer, AVAudioFrameCount offset) {
  std::vector<uint8_t*> result;
  for (uint32_t channel = 0; channel < buffer.format().channelCount(); ++channel) {
    if (auto data = buffer.floatChannelData()) result.push_back(reinterpret_cast<uint8_t*>(data[channel] + offset));
    else result.push_back(reinterpret_cast<uint8_t*>(buffer.int16ChannelData()[channel] + offset));
  }
  return result;
}

std::vector<const uint8_t*> planes(const AVAudioPCMBuffer& buffer) {
  std::vector<const uint8_t*> result;
  for (uint32_t channel = 0; channel < buffer.format().channelCount(); ++channel) {
    if (auto data = buffer.floatChannelData()) result.push_back(reinterpret_cast<const uint8_t*>(data[channel]));
    else result.push_back(reinterpret_cast<const uint8_t*>(buffer.int16ChannelData()[channel]));
  }
  return result;
}

}  // namespace

struct AVAudioConverter::Resampler {
  SwrContext* context = nullptr;
  bool inputEnded = false;
  ~Resampler() { swr_free(&context); }
};

std::unique_ptr<AVAudioConverter> AVAudioConverter::make(const AVAudioFormat& from, const AVAudioFormat& to) {
  if (speech_script::current().converterUnavailable) return nullptr;
  if (!convertible(from) || !convertible(to) || from.channelCount() != to.channelCount()) return nullptr;

  auto resampler = std::make_unique<Resampler>();
  AVChannelLayout layout;
  av_channel_layout_default(&layout, static_cast<int>(from.channelCount()));
  int status = swr_alloc_set_opts2(&resampler->context, &layout, planarFormat(to), static_cast<int>(to.sampleRate()),
                                   &layout, planarFormat(from), static_cast<int>(from.sampleRate()), 0, nullptr);
  av_channel_layout_uninit(&layout);
  if (status < 0 || swr_init(resampler->context) < 0) return nullptr;
  speech_script::countConverter();
  return std::unique_ptr<AVAudioConverter>(new AVAudioConverter(from, to, std::move(resampler)));
}

AVAudioConverter::AVAudioConverter(const AVAudioFormat& from, const AVAudioFormat& to,
                                   std::unique_ptr<Resampler> resampler)
    : from_(from), to_(to), resampler_(std::move(resampler)) {}

AVAudioConverter::~AVAudioConverter() = default;

AVAudioConverterOutputStatus AVAudioConverter::convert(AVAudioPCMBuffer& output, std::optional<NSError>& error,
                                                       const AVAudioConverterInputBlock& inputBlock) {
  error.reset();
  switch (speech_script::current().conversionFailure) {
    case speech_script::ConversionFailure::withError:
      error = NSError(kStatusErrorDomain, kParamError);
      return AVAudioConverterOutputStatus::error;
    case speech_script::ConversionFailure::withoutError:
      return AVAudioConverterOutputStatus::error;
    case speech_script::ConversionFailure::none:
      break;
  }
  if (!(output.format() == to_)) {
    error = NSError(kStatusErrorDomain, kParamError);
    return AVAudioConverterOutputStatus::error;
  }

  const AVAudioFrameCount capacity = output.frameCapacity();
  AVAudioFrameCount produced = 0;
  auto finish = [&](AVAudioConverterOutputStatus status) {
    output.setFrameLength(produced);
    return status;
  };
  while (produced < capacity) {
    const int room = static_cast<int>(capacity - produced);
    auto target = planes(output, produced);
    if (!resampler_->inputEnded) {
      auto inputStatus = AVAudioConverterInputStatus::endOfStream;
      const AVAudioPCMBuffer* input = inputBlock(capacity - produced, inputStatus);
      if (inputStatus == AVAudioConverterInputStatus::noDataNow) return finish(AVAudioConverterOutputStatus::inputRanDry);
      if (inputStatus == AVAudioConverterInputStatus::haveData && input) {
        if (!(input->format() == from_)) {
          error = NSError(kStatusErrorDomain, kParamError);
          return finish(AVAudioConverterOutputStatus::error);
        }
        auto source = planes(*input);
        int converted = swr_convert(resampler_->context, target.data(), room, source.data(),
                                    static_cast<int>(input->frameLength()));
        if (converted < 0) {
          error = NSError(kStatusErrorDomain, converted);
          return finish(AVAudioConverterOutputStatus::error);
        }
        produced += static_cast<AVAudioFrameCount>(converted);
        continue;
      }
      resampler_->inputEnded = true;
    }
    // Input has ended: drain what the resampler still holds.
    int drained = swr_convert(resampler_->context, target.data(), room, nullptr, 0);
    if (drained < 0) {
      error = NSError(kStatusErrorDomain, drained);
      return finish(AVAudioConverterOutputStatus::error);
    }
    if (drained == 0) return finish(AVAudioConverterOutputStatus::endOfStream);
    produced += static_cast<AVAudioFrameCount>(drained);
  }
  return finish(AVAudioConverterOutputStatus::haveData);
}

}  // namespace macsim
