// How much of a scenario's echo an output keeps: the measures the quality tool prints and its
// tests assert on.
#pragma once

#include <cstddef>
#include <vector>

#include "scenario.h"

namespace aec_quality {

// Echo reduction is measured over windows of 100 ms.
constexpr size_t kMeasureWindow = kRateHz / 10;

// Mean power of x over [from, to).
double Power(const std::vector<float>& x, size_t from, size_t to);
// The echo power from which a window counts as holding echo.
double ActiveEcho(const Scenario& s);
// The window starting at w holds echo and no near end: where echo reduction is measured.
bool EchoAlone(const Scenario& s, size_t w);
// Echo reduction of the whole output over the windows of [from, to) where echo is present and
// the near end silent: what a listener at the far end hears, suppression included. NaN when no
// window qualifies.
double Erle(const Scenario& s, const std::vector<float>& out, size_t from, size_t to);

}  // namespace aec_quality
