// A drawn room of the quality tool, generated and run through one backend: what the room tests
// assert on.
#pragma once

#include <optional>
#include <utility>

#include "backend_runner.h"
#include "scenario.h"

namespace aec_quality {

struct RoomRun {
  Scenario scenario;
  RunOutput run;
};

// Nothing when the room is no longer drawn or the backend cannot be made.
inline std::optional<RoomRun> RunDrawnRoom(int drawn_set, const char* name, const char* backend) {
  const auto room = FindScenario(DrawnScenarios(drawn_set), name);
  auto canceller = MakeBackend(backend);
  if (!room || !canceller) return std::nullopt;
  Scenario s = Generate(*room, kScenarioSeconds);
  RunOutput run = aec_quality::Run(*canceller, s.far_end, s.mic);
  return RoomRun{std::move(s), std::move(run)};
}

}  // namespace aec_quality
