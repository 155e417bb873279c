// The type words with which the cursor's kind is reported.
#pragma once

namespace pointerscope::type_words {

inline constexpr const char* kArrow = "arrow";
inline constexpr const char* kIBeam = "ibeam";
inline constexpr const char* kPointer = "pointer";
inline constexpr const char* kCrosshair = "crosshair";
inline constexpr const char* kGrab = "grab";
inline constexpr const char* kGrabbing = "grabbing";
inline constexpr const char* kWResize = "w-resize";
inline constexpr const char* kEResize = "e-resize";
inline constexpr const char* kNResize = "n-resize";
inline constexpr const char* kSResize = "s-resize";
inline constexpr const char* kNsResize = "ns-resize";
inline constexpr const char* kEwResize = "ew-resize";
inline constexpr const char* kNotAllowed = "not-allowed";
inline constexpr const char* kCopy = "copy";
inline constexpr const char* kAlias = "alias";
inline constexpr const char* kNwResize = "nw-resize";
inline constexpr const char* kNeResize = "ne-resize";
inline constexpr const char* kSwResize = "sw-resize";
inline constexpr const char* kSeResize = "se-resize";

}  // namespace pointerscope::type_words
