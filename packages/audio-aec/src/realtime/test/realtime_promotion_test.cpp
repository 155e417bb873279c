#include "realtime/realtime_promotion.h"

#include <gtest/gtest.h>
#include <macsim/faults.h>
#include <macsim/mach.h>
#include <macsim/world.h>

#include <thread>

namespace {

using namespace sonalith::realtime;

class RealtimePromotion : public testing::Test {
 protected:
  void SetUp() override {
    macsim::world().reset();
    references_before_ = macsim::outstanding_thread_port_references();
  }
  void TearDown() override {
    // Every path gives the thread port's reference back.
    EXPECT_EQ(macsim::outstanding_thread_port_references(), references_before_);
    macsim::world().reset();
  }
  uint64_t references_before_ = 0;
};

TEST(TimeConstraintTicks, FollowTheTimebase) {
  struct Case {
    uint32_t numer, denom;
    uint32_t period, computation, constraint;
  };
  const Case cases[] = {
      {125, 3, 240000, 48000, 120000},     // Apple silicon
      {1, 1, 10000000, 2000000, 5000000},  // Intel
      {3, 125, 416666666, 83333333, 208333333},
      {7, 1, 1428571, 285714, 714285},     // truncated, not rounded
      {1, 1000, 1410065408, 2000000000, 705032704},  // beyond 32 bits: the low 32 bits are kept
  };
  for (const auto& c : cases) {
    const auto t = ticks_for_timebase(c.numer, c.denom);
    EXPECT_EQ(t.period, c.period) << c.numer << "/" << c.denom;
    EXPECT_EQ(t.computation, c.computation) << c.numer << "/" << c.denom;
    EXPECT_EQ(t.constraint, c.constraint) << c.numer << "/" << c.denom;
  }
}

TEST_F(RealtimePromotion, GrantedPolicyLandsOnTheCallingThreadOnly) {
  macsim::set_mach_timebase(125, 3);
  const auto outcome = set_current_thread_realtime();
  EXPECT_TRUE(outcome.granted);
  EXPECT_FALSE(outcome.error.has_value());
  const auto policy = macsim::recorded_time_constraint_policy(macsim::current_thread_port());
  ASSERT_TRUE(policy.has_value());
  EXPECT_EQ(policy->period, 240000u);
  EXPECT_EQ(policy->computation, 48000u);
  EXPECT_EQ(policy->constraint, 120000u);
  EXPECT_EQ(policy->preemptible, 1);
  std::thread([] { EXPECT_FALSE(macsim::recorded_time_constraint_policy(macsim::current_thread_port())); }).join();
}

TEST_F(RealtimePromotion, FailuresAreReportedWithTheirReason) {
  struct Case {
    const char* fault;
    int32_t status;
    const char* error;
  };
  const Case cases[] = {
      {"mach_timebase_info", KERN_FAILURE, "mach_timebase_info failed"},
      {"thread_policy_set", 4, "thread_policy_set returned 4"},
      {"thread_policy_set", -308, "thread_policy_set returned -308"},
  };
  for (const auto& c : cases) {
    macsim::faults().clearAll();
    macsim::faults().set(c.fault, macsim::Fault::status(c.status));
    const auto outcome = set_current_thread_realtime();
    EXPECT_FALSE(outcome.granted) << c.fault;
    EXPECT_EQ(outcome.error, c.error);
  }
  EXPECT_FALSE(macsim::recorded_time_constraint_policy(macsim::current_thread_port()));
}

TEST_F(RealtimePromotion, AZeroNumeratorIsATimebaseFailure) {
  macsim::set_mach_timebase(0, 1);
  EXPECT_EQ(set_current_thread_realtime().error, "mach_timebase_info failed");
  EXPECT_EQ(macsim::faults().count("thread_policy_set"), 0u);
}

TEST_F(RealtimePromotion, NoThreadPortIsRefusedByTheKernel) {
  macsim::faults().set("mach_thread_self", macsim::Fault::null());
  const auto outcome = set_current_thread_realtime();
  EXPECT_FALSE(outcome.granted);
  EXPECT_EQ(outcome.error, "thread_policy_set returned 4");
}

}  // namespace
