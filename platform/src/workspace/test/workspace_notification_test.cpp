#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "macsim/appkit.h"
#include "macsim/appkit_workspace.h"
#include "macsim/runloop.h"
#include "macsim/world.h"

namespace {

using macsim::applications;

struct Heard {
  std::string name;
  pid_t pid;
  bool onMainThread;
};

class WorkspaceNotifications : public ::testing::Test {
 protected:
  void SetUp() override {
    macsim::world().reset();
    macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode);
    for (const char* name : {NSWorkspaceDidLaunchApplicationNotification, NSWorkspaceDidTerminateApplicationNotification,
                             NSWorkspaceDidActivateApplicationNotification}) {
      tokens.push_back(NSWorkspaceNotificationCenter()->addObserverForName(
          name, nullptr, NSOperationQueue::mainQueue(), [this](const NSNotification& notification) {
            auto app = notification.userInfoValue<std::shared_ptr<NSRunningApplication>>(NSWorkspaceApplicationKey);
            heard.push_back({notification.name, app ? (*app)->processIdentifier() : -1, NSThread::isMainThread()});
          }));
    }
  }
  void TearDown() override {
    for (auto& token : tokens) NSWorkspaceNotificationCenter()->removeObserver(token);
  }
  std::vector<NSNotificationCenter::Observer> tokens;
  std::vector<Heard> heard;
};

TEST_F(WorkspaceNotifications, LaunchActivateAndQuitCarryTheApplicationOnTheMainQueue) {
  applications().add({7, "Zoom", "us.zoom.xos", {}});
  applications().add({7, "Zoom again", "us.zoom.xos", {}});  // a replacement is no launch
  applications().setFrontmost(7);
  applications().setFrontmost(7);  // already frontmost: no second activation
  applications().remove(7);
  EXPECT_TRUE(heard.empty()) << "delivered on the main queue, not by the poster";
  macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode);
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0].name, NSWorkspaceDidLaunchApplicationNotification);
  EXPECT_EQ(heard[1].name, NSWorkspaceDidActivateApplicationNotification);
  EXPECT_EQ(heard[2].name, NSWorkspaceDidTerminateApplicationNotification);
  for (const auto& h : heard) {
    EXPECT_EQ(h.pid, 7);
    EXPECT_TRUE(h.onMainThread);
  }
}

TEST_F(WorkspaceNotifications, ActivationByTheApplicationIsAnnounced) {
  applications().add({8, "Notes", std::nullopt, {}});
  macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode);
  heard.clear();
  auto app = NSRunningApplication::runningApplicationWithProcessIdentifier(8);
  ASSERT_TRUE(app->activateWithOptions(NSApplicationActivateIgnoringOtherApps));
  macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].name, NSWorkspaceDidActivateApplicationNotification);
}

TEST_F(WorkspaceNotifications, NameOnlyObserversStillWork) {
  int count = 0;
  auto token = NSWorkspaceNotificationCenter()->addObserverForName(
      NSWorkspaceActiveSpaceDidChangeNotification, nullptr, nullptr, [&count](const std::string&) { ++count; });
  macsim::change_active_space();
  EXPECT_EQ(count, 1);
  NSWorkspaceNotificationCenter()->removeObserver(token);
}

}  // namespace
