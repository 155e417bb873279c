// The one locale the bundled model understands.
#pragma once

#include "macsim/speech.h"

namespace macsim::speech_locale {

inline bool supported(const Locale& locale) { return locale.identifier == "en-US" || locale.identifier == "en_US"; }

}  // namespace macsim::speech_locale
