#include "cursor_shape_rules.h"

#include <limits>

#include "type_words.h"

namespace pointerscope {
namespace {

// Every comparison is strict, so a ratio exactly on a bound takes no rule's side.
constexpr double kMiddleLow = 0.4;
constexpr double kMiddleHigh = 0.6;
constexpr double kNarrowAspect = 0.3;
constexpr double kTopHotSpot = 0.3;
constexpr double kPointerAspectLow = 0.7;
constexpr double kPointerAspectHigh = 1.5;
constexpr double kPointerHotSpot = 0.6;
constexpr double kSquareAspectLow = 0.8;
constexpr double kSquareAspectHigh = 1.2;
constexpr double kEdgeLow = 0.2;
constexpr double kEdgeHigh = 0.8;
constexpr double kCentreLow = 0.3;
constexpr double kCentreHigh = 0.7;

bool InMiddle(double ratio) { return ratio > kMiddleLow && ratio < kMiddleHigh; }
bool NearLowEdge(double ratio) { return ratio < kEdgeLow; }
bool NearHighEdge(double ratio) { return ratio > kEdgeHigh; }

double Ratio(double numerator, double denominator) {
  return denominator != 0 ? numerator / denominator : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

CursorRatios RatiosOf(NSSize size, NSPoint hotSpot) {
  return {Ratio(size.width, size.height), Ratio(hotSpot.x, size.width), Ratio(hotSpot.y, size.height)};
}

const char* analyzeCustomCursor(const std::shared_ptr<NSImage>&, NSSize size, NSPoint hotSpot) {
  const auto [a, hx, hy] = RatiosOf(size, hotSpot);
  if (a < kNarrowAspect && InMiddle(hx) && hy < kTopHotSpot) return type_words::kIBeam;
  if (a > kPointerAspectLow && a < kPointerAspectHigh && hx > kPointerHotSpot && hy > kPointerHotSpot)
    return type_words::kPointer;
  if (InMiddle(hx) && a > kSquareAspectLow && a < kSquareAspectHigh && InMiddle(hy)) return type_words::kCrosshair;
  if (InMiddle(hy) && (NearLowEdge(hx) || NearHighEdge(hx))) return type_words::kEwResize;
  if (InMiddle(hx) && (NearLowEdge(hy) || NearHighEdge(hy))) return type_words::kNsResize;
  if ((NearLowEdge(hx) && NearLowEdge(hy)) || (NearHighEdge(hx) && NearHighEdge(hy))) return type_words::kNwResize;
  if ((NearHighEdge(hx) && NearLowEdge(hy)) || (NearLowEdge(hx) && NearHighEdge(hy))) return type_words::kNeResize;
  if (hx > kCentreLow && hx < kCentreHigh && hy > kCentreLow && hy < kCentreHigh) return type_words::kGrab;
  return type_words::kPointer;
}

}  // namespace pointerscope
