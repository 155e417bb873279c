#include "macsim/faults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "macsim/exception.h"
#include "macsim/log.h"
#include "macsim/world.h"

namespace {

using macsim::Fault;
using macsim::fault_point;
using macsim::faults;

class FaultsTest : public ::testing::Test {
 protected:
  void SetUp() override { macsim::world().reset(); }
  void TearDown() override { macsim::world().reset(); }
};

TEST_F(FaultsTest, CallsAreCountedWithOrWithoutAFault) {
  EXPECT_EQ(faults().count("CGWindowListCopyWindowInfo"), 0u);
  EXPECT_FALSE(fault_point("CGWindowListCopyWindowInfo"));
  EXPECT_FALSE(fault_point("CGWindowListCopyWindowInfo"));
  faults().set("CGWindowListCopyWindowInfo", Fault::null());
  EXPECT_TRUE(fault_point("CGWindowListCopyWindowInfo").is_null());
  EXPECT_EQ(faults().count("CGWindowListCopyWindowInfo"), 3u);
  EXPECT_EQ(faults().count("SomethingElse"), 0u);
}

TEST_F(FaultsTest, KindsAndTimes) {
  struct Case {
    const char* label;
    Fault fault;
    bool null;
    bool status;
    int32_t code;
  };
  const Case cases[] = {
      {"null", Fault::null(), true, false, 0},
      {"status", Fault::status(-50), false, true, -50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    faults().set("F", c.fault.times(2));
    for (int i = 0; i < 2; ++i) {
      auto hit = fault_point("F");
      EXPECT_TRUE(hit);
      EXPECT_EQ(hit.is_null(), c.null);
      EXPECT_EQ(hit.is_status(), c.status);
      EXPECT_EQ(hit.status(), c.code);
    }
    EXPECT_FALSE(fault_point("F")) << "a fault limited to two calls fired a third time";
  }
  faults().set("G", Fault::status(-1));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(fault_point("G").is_status());
  faults().clear("G");
  EXPECT_FALSE(fault_point("G"));
}

TEST_F(FaultsTest, RaiseThrowsTheFrameworkException) {
  faults().set("CGWindowListCreateImage", Fault::raise(NSInvalidArgumentException, "bad window").times(1));
  try {
    fault_point("CGWindowListCreateImage");
    FAIL() << "no exception";
  } catch (const macsim::NSException& e) {
    EXPECT_EQ(e.name(), "NSInvalidArgumentException");
    EXPECT_EQ(e.reason(), "bad window");
    EXPECT_FALSE(e.callStackSymbols().empty());
  }
  EXPECT_NO_THROW(fault_point("CGWindowListCreateImage"));
  EXPECT_EQ(faults().count("CGWindowListCreateImage"), 2u);
}

TEST_F(FaultsTest, HoldBlocksUntilReleasedFromAnotherThread) {
  faults().set("SCStream.stopCapture", Fault::hold());
  std::atomic<bool> passed{false};
  std::thread caller([&] {
    auto hit = fault_point("SCStream.stopCapture");
    EXPECT_FALSE(hit) << "a released hold lets the call go on normally";
    passed = true;
  });
  ASSERT_TRUE(faults().waitHeld("SCStream.stopCapture", 1, std::chrono::seconds(10)));
  EXPECT_FALSE(passed);
  EXPECT_EQ(faults().held("SCStream.stopCapture"), 1);
  faults().release("SCStream.stopCapture");
  caller.join();
  EXPECT_TRUE(passed);
  EXPECT_EQ(faults().held("SCStream.stopCapture"), 0);
  EXPECT_FALSE(fault_point("SCStream.stopCapture")) << "release ends the hold for later calls";
}

TEST_F(FaultsTest, ResetReleasesHeldCallsAndZeroesCounters) {
  faults().set("Held", Fault::hold());
  std::thread caller([] { fault_point("Held"); });
  ASSERT_TRUE(faults().waitHeld("Held", 1, std::chrono::seconds(10)));
  NSLog("line %d", 1);
  macsim::world().reset();
  caller.join();
  EXPECT_EQ(faults().count("Held"), 0u);
  EXPECT_TRUE(macsim::system_log().lines().empty());
}

TEST_F(FaultsTest, LogFormatsAndClears) {
  NSLog("CoreGraphics: %s %d", "frame", 7);
  NSLog("%.2f", 1.5);
  EXPECT_EQ(macsim::system_log().lines(), (std::vector<std::string>{"CoreGraphics: frame 7", "1.50"}));
  macsim::system_log().clear();
  EXPECT_TRUE(macsim::system_log().lines().empty());
}

}  // namespace
