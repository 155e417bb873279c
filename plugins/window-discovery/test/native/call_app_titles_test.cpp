#include <gtest/gtest.h>

#include "call_app_titles.h"
#include "macsim/accessibility.h"
#include "macsim/appkit_workspace.h"
#include "macsim/runloop.h"
#include "macsim/world.h"
#include "recording_channel.h"

namespace panescout {
namespace {

using macsim::accessibility_tree;
using macsim::AXElementId;

constexpr pid_t kZoom = 301;
constexpr pid_t kNotes = 302;
constexpr pid_t kTeams = 303;

void Pump() { macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode); }

class CallAppTitlesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StopWatchingCallAppTitlesImpl();
    Pump();
    macsim::world().reset();
    macsim::permissions().setAccessibility(true);
    macsim::applications().add({kZoom, "zoom.us", "us.zoom.xos", {}});
    macsim::applications().add({kNotes, "Notes", "com.apple.Notes", {}});
    zoomMeeting = accessibility_tree().addWindow(kZoom, 0, 0, 800, 600, "Zoom Meeting");
    notesWindow = accessibility_tree().addWindow(kNotes, 0, 0, 800, 600, "Shopping");
    channel = std::make_shared<RecordingChannel<CallAppTitleEvent>>();
    Pump();
  }
  void TearDown() override {
    StopWatchingCallAppTitlesImpl();
    Pump();
  }
  std::shared_ptr<RecordingChannel<CallAppTitleEvent>> channel;
  AXElementId zoomMeeting = 0, notesWindow = 0;
};

TEST_F(CallAppTitlesTest, NamesMatchInAnyCaseInNameOrBundleIdButEmptyNamesMatchNothing) {
  StartCallAppWatch({"ZOOM", "", "apple.notes"}, channel);
  struct Case {
    std::optional<std::string> text;
    bool matches;
  } cases[] = {{"zoom.us", true}, {"Zoom Workplace", true}, {"COM.APPLE.NOTES", true},
               {"Safari", false},  {std::nullopt, false},    {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsWatchedApp(c.text), c.matches) << c.text.value_or("<missing>");
  EXPECT_TRUE(IsCallAppObserved(kZoom));
  EXPECT_TRUE(IsCallAppObserved(kNotes)) << "matched by its bundle id";

  StopWatchingCallAppTitlesImpl();
  StartCallAppWatch({""}, channel);
  EXPECT_EQ(CallAppObserverCount(), 0u) << "an empty name matches no application";
}

TEST_F(CallAppTitlesTest, LowercasingDoesNotDependOnTheLocale) {
  macsim::applications().add({kTeams, "İNTERNET TELEFON", std::nullopt, {}});
  StartCallAppWatch({"internet"}, channel);
  EXPECT_FALSE(IsCallAppObserved(kTeams)) << "İ lowercases to i with a combining dot, not to a plain i";
  StopWatchingCallAppTitlesImpl();
  StartCallAppWatch({"telefon"}, channel);
  EXPECT_TRUE(IsCallAppObserved(kTeams));
}

TEST_F(CallAppTitlesTest, TitleChangesAndNewWindowsAreSent) {
  StartCallAppWatch({"zoom"}, channel);
  macsim::ax_set_window_title(zoomMeeting, "Zoom Meeting - Standup");
  macsim::ax_set_window_title(notesWindow, "ignored");
  Pump();
  const AXElementId opened = macsim::ax_open_window(kZoom, 0, 0, 10, 10, "");
  Pump();
  macsim::ax_set_window_title(opened, "Chat");
  Pump();
  auto events = channel->events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].title, "Zoom Meeting - Standup");
  EXPECT_EQ(events[0].pid, kZoom);
  EXPECT_EQ(events[1].title, "") << "a new window is reported even without a title";
  EXPECT_EQ(events[2].title, "Chat") << "windows created later are watched too";
}

TEST_F(CallAppTitlesTest, FollowsLaunchesAndQuits) {
  StartCallAppWatch({"teams"}, channel);
  EXPECT_EQ(CallAppObserverCount(), 0u);
  const long observers = macsim::ax_live_observer_count();
  macsim::applications().add({kTeams, "Microsoft Teams", std::nullopt, {}});
  Pump();
  EXPECT_TRUE(IsCallAppObserved(kTeams));
  macsim::applications().remove(kTeams);
  Pump();
  EXPECT_FALSE(IsCallAppObserved(kTeams));
  EXPECT_EQ(macsim::ax_live_observer_count(), observers);
  macsim::applications().add({kTeams, "Microsoft Teams", std::nullopt, {}});
  Pump();
  EXPECT_TRUE(IsCallAppObserved(kTeams)) << "attached again when it starts again";
}

TEST_F(CallAppTitlesTest, WithoutPermissionTheWatchRunsButObservesNothing) {
  macsim::permissions().setAccessibility(false);
  StartCallAppWatch({"zoom"}, channel);
  EXPECT_TRUE(CallAppWatchRunning());
  EXPECT_EQ(CallAppObserverCount(), 0u);
  EXPECT_TRUE(ListCallAppWindowTitles({"zoom"}).empty());
}

TEST_F(CallAppTitlesTest, StopEndsEverythingAndClosesTheChannel) {
  const long observers = macsim::ax_live_observer_count();
  StartCallAppWatch({"zoom", "notes"}, channel);
  StopWatchingCallAppTitlesImpl();
  EXPECT_FALSE(CallAppWatchRunning());
  EXPECT_EQ(CallAppObserverCount(), 0u);
  EXPECT_EQ(macsim::ax_live_observer_count(), observers);
  EXPECT_TRUE(channel->closed());
  EXPECT_FALSE(IsWatchedApp("zoom"));
}

TEST_F(CallAppTitlesTest, WindowTitlesOfTheWatchAndOfTheGivenNames) {
  accessibility_tree().addWindow(kZoom, 0, 0, 1, 1, "");
  const AXElementId untitled = accessibility_tree().addWindow(kZoom, 0, 0, 1, 1, "x");
  accessibility_tree().removeAttribute(untitled, "AXTitle");
  EXPECT_TRUE(ListCallAppWindowTitles({}).empty()) << "no names and no watch";
  EXPECT_TRUE(ListCallAppWindowTitles({""}).empty());
  auto zoom = ListCallAppWindowTitles({"Zoom"});
  ASSERT_EQ(zoom.size(), 2u) << "the window without a title attribute is left out";
  EXPECT_EQ(zoom[0].appName, "zoom.us");
  EXPECT_EQ(zoom[0].title, "Zoom Meeting");
  EXPECT_EQ(zoom[1].title, "");
  StartCallAppWatch({"notes"}, channel);
  auto both = ListCallAppWindowTitles({"zoom"});
  ASSERT_EQ(both.size(), 3u);
  EXPECT_EQ(both[2].pid, kNotes);
}

}  // namespace
}  // namespace panescout
