#include "macsim/mach.h"

#include <gtest/gtest.h>

#include <thread>

#include "macsim/faults.h"
#include "macsim/world.h"

namespace {

class Mach : public testing::Test {
 protected:
  void SetUp() override { macsim::world().reset(); }
  void TearDown() override { macsim::world().reset(); }
};

TEST_F(Mach, TimebaseIsOneToOneUntilSet) {
  mach_timebase_info_data_t info{};
  ASSERT_EQ(mach_timebase_info(&info), KERN_SUCCESS);
  EXPECT_EQ(info.numer, 1u);
  EXPECT_EQ(info.denom, 1u);
  macsim::set_mach_timebase(125, 3);
  ASSERT_EQ(mach_timebase_info(&info), KERN_SUCCESS);
  EXPECT_EQ(info.numer, 125u);
  EXPECT_EQ(info.denom, 3u);
  macsim::faults().set("mach_timebase_info", macsim::Fault::status(KERN_FAILURE));
  EXPECT_EQ(mach_timebase_info(&info), KERN_FAILURE);
  macsim::world().reset();
  ASSERT_EQ(mach_timebase_info(&info), KERN_SUCCESS);
  EXPECT_EQ(info.numer, 1u);
}

TEST_F(Mach, ThreadPortReferencesAreCounted) {
  const uint64_t before = macsim::outstanding_thread_port_references();
  const mach_port_t port = mach_thread_self();
  EXPECT_EQ(port, macsim::current_thread_port());
  EXPECT_EQ(mach_thread_self(), port);
  EXPECT_EQ(macsim::thread_port_references(port), 2u);
  EXPECT_EQ(mach_port_deallocate(mach_task_self(), port), KERN_SUCCESS);
  EXPECT_EQ(mach_port_deallocate(mach_task_self(), port), KERN_SUCCESS);
  EXPECT_EQ(mach_port_deallocate(mach_task_self(), port), KERN_INVALID_NAME);
  EXPECT_EQ(macsim::outstanding_thread_port_references(), before);
  mach_port_t other = 0;
  std::thread([&] { other = macsim::current_thread_port(); }).join();
  EXPECT_NE(other, port);
}

TEST_F(Mach, TimeConstraintPolicyIsRecordedPerThread) {
  const mach_port_t self = mach_thread_self();
  thread_time_constraint_policy policy{240000, 48000, 120000, 1};
  ASSERT_EQ(thread_policy_set(self, THREAD_TIME_CONSTRAINT_POLICY, reinterpret_cast<thread_policy_t>(&policy),
                              THREAD_TIME_CONSTRAINT_POLICY_COUNT),
            KERN_SUCCESS);
  auto recorded = macsim::recorded_time_constraint_policy(self);
  ASSERT_TRUE(recorded.has_value());
  EXPECT_EQ(recorded->period, 240000u);
  EXPECT_EQ(recorded->computation, 48000u);
  EXPECT_EQ(recorded->constraint, 120000u);
  EXPECT_EQ(recorded->preemptible, 1);

  thread_time_constraint_policy read{};
  mach_msg_type_number_t count = THREAD_TIME_CONSTRAINT_POLICY_COUNT;
  boolean_t getDefault = 0;
  ASSERT_EQ(thread_policy_get(self, THREAD_TIME_CONSTRAINT_POLICY, reinterpret_cast<thread_policy_t>(&read), &count,
                              &getDefault),
            KERN_SUCCESS);
  EXPECT_EQ(read.period, 240000u);
  EXPECT_EQ(getDefault, 0);

  // Another thread has no policy of its own.
  std::optional<thread_time_constraint_policy> others;
  std::thread([&] { others = macsim::recorded_time_constraint_policy(macsim::current_thread_port()); }).join();
  EXPECT_FALSE(others.has_value());
  mach_port_deallocate(mach_task_self(), self);
}

TEST_F(Mach, PolicyCallsRefuseBadArgumentsAndFaults) {
  const mach_port_t self = mach_thread_self();
  thread_time_constraint_policy policy{100, 50, 40, 1};  // computation beyond its constraint
  auto* raw = reinterpret_cast<thread_policy_t>(&policy);
  EXPECT_EQ(thread_policy_set(self, THREAD_TIME_CONSTRAINT_POLICY, raw, 4), KERN_INVALID_ARGUMENT);
  policy = {100, 20, 40, 1};
  EXPECT_EQ(thread_policy_set(self, THREAD_TIME_CONSTRAINT_POLICY, raw, 3), KERN_INVALID_ARGUMENT);
  EXPECT_EQ(thread_policy_set(self, THREAD_STANDARD_POLICY, raw, 4), KERN_INVALID_ARGUMENT);
  EXPECT_EQ(thread_policy_set(0x77777, THREAD_TIME_CONSTRAINT_POLICY, raw, 4), KERN_INVALID_ARGUMENT);
  macsim::faults().set("thread_policy_set", macsim::Fault::status(KERN_INVALID_ARGUMENT).times(1));
  EXPECT_EQ(thread_policy_set(self, THREAD_TIME_CONSTRAINT_POLICY, raw, 4), KERN_INVALID_ARGUMENT);
  EXPECT_FALSE(macsim::recorded_time_constraint_policy(self).has_value());
  EXPECT_EQ(thread_policy_set(self, THREAD_TIME_CONSTRAINT_POLICY, raw, 4), KERN_SUCCESS);
  mach_port_deallocate(mach_task_self(), self);
}

}  // namespace
