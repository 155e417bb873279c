#include <gtest/gtest.h>

#include "parent_watchdog.h"

namespace voxlet {
namespace {

TEST(ParentWatchdogTest, SleepsOneSecondBetweenChecksAndStopsWhenTheParentChanges) {
  std::vector<pid_t> parents = {40, 40, 1};  // reparented on the third check
  size_t checks = 0;
  std::vector<std::chrono::seconds> sleeps;
  int gone = 0;
  watchParent(40, WatchdogHooks{
                      .parentProcessId = [&] { return parents.at(checks++); },
                      .sleep = [&](std::chrono::seconds interval) { sleeps.push_back(interval); },
                      .parentGone = [&] { ++gone; },
                  });
  EXPECT_EQ(checks, 3u);
  EXPECT_EQ(sleeps, std::vector<std::chrono::seconds>(3, std::chrono::seconds(1)));
  EXPECT_EQ(gone, 1);
}

}  // namespace
}  // namespace voxlet
