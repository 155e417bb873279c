#include "capture_size.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kMin = std::numeric_limits<int32_t>::min();
constexpr double kMax = std::numeric_limits<int32_t>::max();

int32_t make_even(int32_t value) {
  const int32_t even = value & ~int32_t{1};
  return even <= 2 ? 2 : even;
}

int32_t limit_or(int32_t value, int32_t fallback) { return value >= 1 && value <= kMaxCaptureSide ? value : fallback; }
}  // namespace

int32_t round_to_int32(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(std::clamp(std::round(value), kMin, kMax));
}

int32_t truncate_to_int32(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(value), kMin, kMax));
}

CaptureSize capture_size_for(int32_t nativeWidth, int32_t nativeHeight, int32_t optionWidth, int32_t optionHeight) {
  const double maxW = limit_or(optionWidth, kDefaultMaxCaptureWidth);
  const double maxH = limit_or(optionHeight, kDefaultMaxCaptureHeight);
  auto fit = [&](double w, double h) {
    if (w > maxW || h > maxH) {
      const double s = std::min(maxW / w, maxH / h);
      return CaptureSize{round_to_int32(s * w), round_to_int32(s * h)};
    }
    return CaptureSize{round_to_int32(w), round_to_int32(h)};
  };
  const double nW = nativeWidth, nH = nativeHeight;
  CaptureSize size = fit(nW, nH);
  if (std::min(nW / maxW, nH / maxH) < kUpscaleBelowRatio) size = fit(2 * nW, 2 * nH);
  return {make_even(size.width), make_even(size.height)};
}

CaptureSize even_capture_size(int32_t width, int32_t height) { return {make_even(width), make_even(height)}; }

uint64_t frame_interval_ns(int32_t frameRate) {
  if (frameRate <= 0) return kNoRepeat;
  return static_cast<uint64_t>(1.0 / frameRate * 1e9);
}
