// Transcription of one request: a fresh transcriber and analyzer, the samples converted to the
// analyzer's format, and the final results joined.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "macsim/avfaudio.h"

namespace macsim {
class SpeechTranscriber;
}

namespace voxlet {

inline constexpr double kSourceSampleRate = 16000;
inline constexpr macsim::AVAudioFrameCount kConversionMarginFrames = 1024;

// Domain and codes of the errors the program raises itself.
inline constexpr const char* kErrorDomain = "voxlet";
inline constexpr long kNoConverterCode = 1;
inline constexpr long kConversionFailedCode = 2;

macsim::AVAudioFormat sourceFormat();

// A transcriber of the process's locale with default options: the module every request, the
// model's installation and its loading ahead of time use.
std::shared_ptr<macsim::SpeechTranscriber> makeTranscriber();

// The samples as a buffer in `format`. Throws macsim::NSError.
std::shared_ptr<macsim::AVAudioPCMBuffer> buffer(const std::vector<float>& samples, const macsim::AVAudioFormat& format);

// The transcript, trimmed of spaces and tabs at both ends. Throws macsim::NSError.
std::string transcribe(const std::vector<float>& samples);

// Has the analyzer load its model now, so that the first request does not wait for it. Best
// effort: a model that cannot be loaded is reported by the request that needs it.
void prepareTranscription() noexcept;

// Trims the `whitespaces` set: Unicode space separators and the horizontal tab, not line breaks.
std::string trimWhitespaces(const std::string& text);

}  // namespace voxlet
