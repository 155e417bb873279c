// The arithmetic of the polling capture: the capture size for a native size, the frame interval
// for a frame rate, and the conversions of measured sizes to integers. Every conversion here is
// defined for any input (NaN, infinities, values beyond 32 bits).
#pragma once

#include <cstdint>

struct CaptureSize {
  int32_t width;
  int32_t height;
  bool operator==(const CaptureSize&) const = default;
};

inline constexpr int32_t kMaxCaptureSide = 2000;
inline constexpr int32_t kDefaultMaxCaptureWidth = 1920;
inline constexpr int32_t kDefaultMaxCaptureHeight = 1080;
// A window smaller than this share of the largest capture size is captured at twice its size.
inline constexpr double kUpscaleBelowRatio = 0.8;

// Rounds half away from zero; NaN gives 0 and values outside 32 bits saturate.
int32_t round_to_int32(double value);
// Truncates toward zero with the same saturation.
int32_t truncate_to_int32(double value);

// The size rule: native size (both at least 1) fitted into the options' largest size.
CaptureSize capture_size_for(int32_t nativeWidth, int32_t nativeHeight, int32_t optionWidth, int32_t optionHeight);
// A capture size taken from the options as given, made even (at least 2).
CaptureSize even_capture_size(int32_t width, int32_t height);

// Nanoseconds between frames; a rate of 0 or below has no usable interval and gives
// kNoRepeat: the timer then fires only once.
inline constexpr uint64_t kNoRepeat = ~0ull;
uint64_t frame_interval_ns(int32_t frameRate);
