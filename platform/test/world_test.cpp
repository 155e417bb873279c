#include "macsim/world.h"

#include <gtest/gtest.h>

#include "macsim/autorelease.h"
#include "macsim/faults.h"
#include "macsim/log.h"

namespace {

class CountingArea : public macsim::WorldArea {
 public:
  void reset() override {
    ++resets;
    windows = 0;
  }
  int resets = 0;
  int windows = 0;
};

TEST(World, ResetReachesEveryAreaAndClearsFaultsAndLog) {
  auto& area = macsim::world().area<CountingArea>();
  EXPECT_EQ(&area, &macsim::world().area<CountingArea>()) << "one instance per area type";
  int hook_calls = 0;
  macsim::world().addResetHook("test-hook", [&] { ++hook_calls; });
  area.windows = 3;
  macsim::faults().set("CGPreflightScreenCaptureAccess", macsim::Fault::status(0));
  NSLog("before reset");

  macsim::world().reset();
  EXPECT_EQ(area.windows, 0);
  EXPECT_EQ(area.resets, 1);
  EXPECT_EQ(hook_calls, 1);
  EXPECT_FALSE(macsim::fault_point("CGPreflightScreenCaptureAccess"));
  EXPECT_TRUE(macsim::system_log().lines().empty());

  macsim::world().addResetHook("test-hook", [] {});  // replaces, so the dead capture is never called
  macsim::world().reset();
  EXPECT_EQ(hook_calls, 1);
}

TEST(World, PathsMapIntoTheRoot) {
  auto& world = macsim::world();
  world.setRoot("");
  EXPECT_EQ(world.path("/System/Library/CoreServices"), "/System/Library/CoreServices");
  world.setRoot("/tmp/mac");
  EXPECT_EQ(world.path("/System/Library/CoreServices/DefaultDesktop.heic"),
            "/tmp/mac/System/Library/CoreServices/DefaultDesktop.heic");
  EXPECT_EQ(world.path("~/Library/Application Support"), "/tmp/mac/Users/brevvo/Library/Application Support");
  EXPECT_EQ(world.macPath("/tmp/mac/Library/Application Support/x.mov"), "/Library/Application Support/x.mov");
  EXPECT_EQ(world.macPath("/elsewhere/file"), "/elsewhere/file");
  macsim::world().reset();
  EXPECT_EQ(world.root(), "/tmp/mac") << "reset keeps the root";
  world.setRoot("");
}

TEST(AutoreleasePool, DepthFollowsScopes) {
  EXPECT_EQ(macsim::AutoreleasePool::depth(), 0);
  {
    macsim::AutoreleasePool outer;
    macsim::AutoreleasePool inner;
    EXPECT_EQ(macsim::AutoreleasePool::depth(), 2);
  }
  EXPECT_EQ(macsim::AutoreleasePool::depth(), 0);
}

}  // namespace
