// How much of a scenario's near end an output keeps through double talk: the measures the
// quality tool prints and its tests assert on.
#pragma once

#include <string>
#include <vector>

#include "scenario.h"

namespace aec_quality {

struct NearEndQuality {
  double level_change_db = 0;  // output level over clean near-end level, where it talks
  double segmental_snr_db = 0;
};

// Over the scenario's double talk. `near_end` is what the backend should pass through: the clean
// near end, high-passed as the backend's own capture high-pass does.
NearEndQuality NearEnd(const Scenario& s, const std::vector<float>& near_end,
                       const std::vector<float>& out);

// The standalone backend high-passes its capture by design: the near end it should keep is the
// high-passed one. The others pass the low end through.
std::vector<float> NearEndAsPassed(const Scenario& s, const std::string& backend);

}  // namespace aec_quality
