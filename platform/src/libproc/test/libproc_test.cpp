#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "macsim/faults.h"
#include "macsim/libproc.h"
#include "macsim/world.h"

namespace {

class LibprocTest : public ::testing::Test {
 protected:
  void SetUp() override { macsim::world().reset(); }
};

TEST_F(LibprocTest, SimulatedProcessesAnswerFirst) {
  macsim::processes().add({424242, "FaceTime Audio Helper With A Long Name", 77});
  proc_bsdinfo info{};
  ASSERT_EQ(proc_pidinfo(424242, PROC_PIDTBSDINFO, 0, &info, sizeof(info)), 136);
  EXPECT_EQ(info.pbi_ppid, 77u);
  EXPECT_EQ(info.pbi_pid, 424242u);
  char name[4096] = {};
  EXPECT_EQ(proc_name(424242, name, sizeof(name)), 32);
  EXPECT_STREQ(name, "FaceTime Audio Helper With A Lon");
  char small[5] = {};
  EXPECT_EQ(proc_name(424242, small, sizeof(small)), 4);
  EXPECT_STREQ(small, "Face");
}

TEST_F(LibprocTest, RealChildReportsThisProcessAsParent) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pause();
    _exit(0);
  }
  proc_bsdinfo info{};
  EXPECT_EQ(proc_pidinfo(child, PROC_PIDTBSDINFO, 0, &info, sizeof(info)), 136);
  EXPECT_EQ(static_cast<pid_t>(info.pbi_ppid), getpid());
  char name[64] = {};
  EXPECT_GT(proc_name(child, name, sizeof(name)), 0);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST_F(LibprocTest, FailuresAnswerZero) {
  proc_bsdinfo info{};
  errno = 0;
  EXPECT_EQ(proc_pidinfo(-5, PROC_PIDTBSDINFO, 0, &info, sizeof(info)), 0);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_EQ(proc_pidinfo(getpid(), 1, 0, &info, sizeof(info)), 0);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(proc_pidinfo(getpid(), PROC_PIDTBSDINFO, 0, &info, 100), 0);
  EXPECT_EQ(errno, ENOMEM);
  macsim::faults().set("proc_pidinfo", macsim::Fault::status(EPERM));
  EXPECT_EQ(proc_pidinfo(getpid(), PROC_PIDTBSDINFO, 0, &info, sizeof(info)), 0);
  EXPECT_EQ(errno, EPERM);
  char name[16];
  macsim::faults().set("proc_name", macsim::Fault::null());
  EXPECT_EQ(proc_name(getpid(), name, sizeof(name)), 0);
}

}  // namespace
