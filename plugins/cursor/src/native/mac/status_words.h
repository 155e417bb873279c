// Status words that stand in results when a cursor cannot be read.
#pragma once

namespace pointerscope::status_words {

inline constexpr const char* kNoPermissions = "no-permissions";
inline constexpr const char* kNoCursor = "no-cursor";
inline constexpr const char* kNoImage = "no-image";
inline constexpr const char* kNoData = "no-data";
inline constexpr const char* kException = "exception";
inline constexpr const char* kError = "error";
inline constexpr const char* kNoBitmapRep = "no-bitmap-rep";
inline constexpr const char* kNoPngData = "no-png-data";

}  // namespace pointerscope::status_words
