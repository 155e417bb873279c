#include "macsim/speech.h"
#include "speech_script_state.h"

namespace macsim {

SpeechTranscriber::SpeechTranscriber(Locale locale, TranscriptionOptions, ReportingOptions, AttributeOptions)
    : locale_(std::move(locale)) {}

bool SpeechTranscriber::isAvailable() { return speech_script::current().transcriberAvailable; }

}  // namespace macsim
