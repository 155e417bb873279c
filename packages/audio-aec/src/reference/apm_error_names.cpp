#include "apm_error_names.h"

namespace sonalith::aec {

const char* ApmErrorName(int code) {
  switch (code) {
    case -2: return "InitializationFailed";
    case -3: return "UnsupportedComponent";
    case -4: return "UnsupportedFunction";
    case -5: return "NullPointer";
    case -6: return "BadParameter";
    case -7: return "BadSampleRate";
    case -8: return "BadDataLength";
    case -9: return "BadNumberChannels";
    case -10: return "File";
    case -11: return "StreamParameterNotSet";
    case -12: return "NotEnabled";
    default: return "Unspecified";
  }
}

}  // namespace sonalith::aec
