#include <gtest/gtest.h>

#include "macsim/appkit_workspace.h"
#include "macsim/world.h"

namespace {

using macsim::applications;

class Workspace : public ::testing::Test {
 protected:
  void SetUp() override {
    macsim::world().reset();
    applications().add({101, "Notes", "com.example.notes", {}});
    applications().add({202, std::nullopt, std::nullopt, {{NSApplicationActivateIgnoringOtherApps, false}}});
  }
};

TEST_F(Workspace, ListsApplicationsInLaunchOrderWithMissingNames) {
  auto apps = NSWorkspace::sharedWorkspace()->runningApplications();
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0]->processIdentifier(), 101);
  EXPECT_EQ(apps[0]->localizedName(), "Notes");
  EXPECT_EQ(apps[0]->bundleIdentifier(), "com.example.notes");
  EXPECT_FALSE(apps[1]->localizedName().has_value());
  EXPECT_FALSE(apps[1]->bundleIdentifier().has_value());
}

TEST_F(Workspace, FrontmostIsNilUntilSetAndAfterQuit) {
  EXPECT_EQ(NSWorkspace::sharedWorkspace()->frontmostApplication(), nullptr);
  applications().setFrontmost(101);
  ASSERT_NE(NSWorkspace::sharedWorkspace()->frontmostApplication(), nullptr);
  EXPECT_EQ(NSWorkspace::sharedWorkspace()->frontmostApplication()->processIdentifier(), 101);
  applications().remove(101);
  EXPECT_EQ(NSWorkspace::sharedWorkspace()->frontmostApplication(), nullptr);
  EXPECT_EQ(NSRunningApplication::runningApplicationWithProcessIdentifier(101), nullptr);
}

TEST_F(Workspace, ActivationAnswersAsScriptedAndIsRecorded) {
  auto scripted = NSRunningApplication::runningApplicationWithProcessIdentifier(202);
  ASSERT_NE(scripted, nullptr);
  EXPECT_FALSE(scripted->activateWithOptions(NSApplicationActivateIgnoringOtherApps));
  EXPECT_EQ(applications().frontmost(), 0);
  EXPECT_TRUE(scripted->activateWithOptions(NSApplicationActivateAllWindows));
  EXPECT_TRUE(scripted->isActive());

  auto notes = NSRunningApplication::runningApplicationWithProcessIdentifier(101);
  applications().remove(101);
  EXPECT_TRUE(notes->isTerminated());
  EXPECT_FALSE(notes->activateWithOptions(NSApplicationActivateIgnoringOtherApps));

  auto calls = applications().activations();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].pid, 202);
  EXPECT_EQ(calls[0].options, NSApplicationActivateIgnoringOtherApps);
  EXPECT_FALSE(calls[0].answer);
  EXPECT_TRUE(calls[1].answer);
  EXPECT_EQ(calls[2].pid, 101);
  EXPECT_FALSE(calls[2].answer);
}

}  // namespace
