#pragma once

namespace sonalith::aec {

// The name of an audio-processing error code, as it appears in Build and Process errors.
const char* ApmErrorName(int code);

}  // namespace sonalith::aec
