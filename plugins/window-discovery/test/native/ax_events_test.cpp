#include <gtest/gtest.h>

#include "ax_events.h"
#include "macsim/accessibility.h"
#include "macsim/appkit_workspace.h"
#include "macsim/coregraphics.h"
#include "macsim/faults.h"
#include "macsim/runloop.h"
#include "macsim/world.h"
#include "recording_channel.h"

namespace panescout {
namespace {

using macsim::accessibility_tree;
using macsim::AXElementId;

constexpr pid_t kNotes = 101;
constexpr pid_t kMail = 202;

void Pump() {
  macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode);
}

class AxEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StopGlobalFocusObserverImpl();
    SetAxEventChannel(nullptr);
    Pump();
    macsim::world().reset();
    macsim::permissions().setAccessibility(true);
    channel = std::make_shared<RecordingChannel<AxEvent>>();
    SetAxEventChannel(channel);
    notesWindow = accessibility_tree().addWindow(kNotes, 100, 100, 400, 300, "note");
    notesCg = AddCgWindow(kNotes, 100, 100, 400, 300);
    mailWindow = accessibility_tree().addWindow(kMail, 600, 100, 500, 400, "inbox");
    mailCg = AddCgWindow(kMail, 600, 100, 500, 400);
  }
  void TearDown() override {
    StopGlobalFocusObserverImpl();
    SetAxEventChannel(nullptr);
    Pump();
  }
  static CGWindowID AddCgWindow(pid_t pid, double x, double y, double w, double h) {
    macsim::WindowSpec details;
    details.pid = pid;
    details.owner = "app";
    details.bounds = CGRectMake(x, y, w, h);
    return macsim::window_server().addWindow(details);
  }

  std::shared_ptr<RecordingChannel<AxEvent>> channel;
  AXElementId notesWindow = 0, mailWindow = 0;
  CGWindowID notesCg = 0, mailCg = 0;
};

TEST_F(AxEventsTest, FocusMoveAndResizeOfAnObservedApplication) {
  ASSERT_TRUE(StartObservingPID(kNotes));
  // Each callback reads the frame when it runs, so each change is delivered before the next.
  macsim::ax_focus_window(notesWindow);
  Pump();
  macsim::ax_set_window_frame(notesWindow, 120, 100, 400, 300);
  Pump();
  macsim::ax_set_window_frame(notesWindow, 120, 100, 450, 300);
  Pump();
  auto events = channel->events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, "focus");
  EXPECT_EQ(events[0].windowId, notesCg);
  EXPECT_EQ(events[0].frame.origin.x, 100);
  EXPECT_EQ(events[1].type, "moved");
  EXPECT_EQ(events[1].frame.origin.x, 120);
  EXPECT_EQ(events[2].type, "resized");
  EXPECT_EQ(events[2].frame.size.width, 450);
  for (const auto& event : events) EXPECT_EQ(event.pid, kNotes);
  EXPECT_EQ(LastFocusedWindowId(), notesCg);
}

TEST_F(AxEventsTest, MovedCarriesTheLastFocusedWindowEvenOfAnotherApplication) {
  StartObservingPID(kNotes);
  StartObservingPID(kMail);
  macsim::ax_focus_window(mailWindow);
  Pump();
  macsim::ax_set_window_frame(notesWindow, 0, 0, 400, 300);
  Pump();
  auto events = channel->events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].type, "moved");
  EXPECT_EQ(events[1].pid, kNotes);
  EXPECT_EQ(events[1].windowId, mailCg);
}

TEST_F(AxEventsTest, WithoutFocusTheMovedWindowIsLookedUp) {
  StartObservingPID(kNotes);
  macsim::ax_set_window_frame(notesWindow, 110, 100, 400, 300);
  Pump();
  ASSERT_EQ(channel->events().size(), 1u);
  EXPECT_EQ(channel->events()[0].windowId, notesCg);
}

TEST_F(AxEventsTest, WithoutAChannelFocusDoesNotChangeTheLastFocusedId) {
  SetAxEventChannel(nullptr);
  StartObservingPID(kNotes);
  macsim::ax_focus_window(notesWindow);
  Pump();
  EXPECT_EQ(LastFocusedWindowId(), 0u);
}

TEST_F(AxEventsTest, StartingTwiceKeepsOneObserverAndStopIsAlwaysTrue) {
  const long observers = macsim::ax_live_observer_count();
  EXPECT_TRUE(StartObservingPID(kNotes));
  EXPECT_TRUE(StartObservingPID(kNotes));
  EXPECT_EQ(macsim::ax_live_observer_count(), observers + 1);
  EXPECT_TRUE(StopObservingPID(kNotes));
  EXPECT_TRUE(StopObservingPID(kNotes));
  EXPECT_EQ(macsim::ax_live_observer_count(), observers);
  EXPECT_EQ(macsim::ax_registration_count(), 0);
}

TEST_F(AxEventsTest, RefusedWithoutPermissionOrObserver) {
  macsim::permissions().setAccessibility(false);
  EXPECT_FALSE(StartObservingPID(kNotes));
  EXPECT_FALSE(StartGlobalFocusObserver());
  macsim::permissions().setAccessibility(true);
  macsim::faults().set("AXObserverCreate", macsim::Fault::status(kAXErrorCannotComplete));
  EXPECT_FALSE(StartObservingPID(kNotes));
  EXPECT_FALSE(IsObservingPID(kNotes));
}

TEST_F(AxEventsTest, WindowsOpenedLaterAreNotReported) {
  StartObservingPID(kNotes);
  const AXElementId later = macsim::ax_open_window(kNotes, 0, 0, 50, 50, "later");
  macsim::ax_set_window_frame(later, 5, 5, 50, 50);
  Pump();
  EXPECT_TRUE(channel->events().empty());
}

TEST_F(AxEventsTest, ObserversOfAQuitApplicationAreEnded) {
  macsim::applications().add({kNotes, "Notes", std::nullopt, {}});
  const long observers = macsim::ax_live_observer_count();
  StartObservingPID(kNotes);
  macsim::applications().remove(kNotes);
  Pump();
  EXPECT_FALSE(IsObservingPID(kNotes));
  EXPECT_EQ(macsim::ax_live_observer_count(), observers);
}

TEST_F(AxEventsTest, ClosingAWindowKeepsTheObserver) {
  StartObservingPID(kNotes);
  macsim::ax_close_window(notesWindow);
  Pump();
  EXPECT_TRUE(IsObservingPID(kNotes));
}

TEST_F(AxEventsTest, GlobalFocusObserverFollowsActivation) {
  macsim::applications().add({kNotes, "Notes", std::nullopt, {}});
  macsim::applications().add({kMail, "Mail", std::nullopt, {}});
  accessibility_tree().setAttribute(accessibility_tree().applicationOf(kNotes), "AXFocusedWindow",
                                    macsim::AXAttributeValue::elementRef(notesWindow));
  macsim::applications().setFrontmost(kNotes);
  Pump();
  ASSERT_TRUE(StartGlobalFocusObserver());
  ASSERT_TRUE(StartGlobalFocusObserver());
  ASSERT_EQ(channel->events().size(), 1u) << "the immediate focus event comes once";
  EXPECT_EQ(channel->events()[0].type, "focus");
  EXPECT_EQ(CurrentObservedPid(), kNotes);

  StartObservingPID(kMail);  // default-mode observer, replaced when Mail becomes active
  macsim::applications().setFrontmost(kMail);
  Pump();
  auto events = channel->events();
  ASSERT_EQ(events.size(), 2u) << "Mail has no focused window: no focus event";
  EXPECT_EQ(events[1].type, "app-activated");
  EXPECT_EQ(events[1].pid, kMail);
  EXPECT_EQ(events[1].windowId, 0u);
  EXPECT_EQ(events[1].frame.size.width, 0);
  EXPECT_EQ(CurrentObservedPid(), kMail);
  EXPECT_FALSE(IsObservingPID(kNotes));
  EXPECT_EQ(ObservedPidCount(), 1u);

  macsim::applications().setFrontmost(kNotes);
  Pump();
  EXPECT_FALSE(IsObservingPID(kMail)) << "the follow step's observer of Mail ends with the next activation";

  StopGlobalFocusObserverImpl();
  EXPECT_EQ(ObservedPidCount(), 0u);
  EXPECT_EQ(LastFocusedWindowId(), 0u);
  EXPECT_FALSE(GlobalFocusObserverOn());
}

TEST_F(AxEventsTest, AFollowStepThatCannotObserveLeavesNoStaleFollowedApplication) {
  constexpr pid_t kMusic = 303;
  macsim::applications().add({kNotes, "Notes", std::nullopt, {}});
  macsim::applications().add({kMail, "Mail", std::nullopt, {}});
  macsim::applications().add({kMusic, "Music", std::nullopt, {}});
  macsim::applications().setFrontmost(kNotes);
  Pump();
  ASSERT_TRUE(StartGlobalFocusObserver());
  ASSERT_EQ(CurrentObservedPid(), kNotes);

  macsim::faults().set("AXObserverCreate", macsim::Fault::status(kAXErrorCannotComplete).times(1));
  macsim::applications().setFrontmost(kMail);
  Pump();
  EXPECT_EQ(CurrentObservedPid(), 0) << "Notes' follow-step observer has ended and Mail has none";

  // The host's own observer of Notes is not taken for the follow step's when the next app activates.
  ASSERT_TRUE(StartObservingPID(kNotes));
  macsim::applications().setFrontmost(kMusic);
  Pump();
  EXPECT_TRUE(IsObservingPID(kNotes));
  EXPECT_EQ(CurrentObservedPid(), kMusic);
}

TEST_F(AxEventsTest, FollowStepObserverDeliversInTheTrackingModeToo) {
  macsim::applications().add({kNotes, "Notes", std::nullopt, {}});
  accessibility_tree().setAttribute(accessibility_tree().applicationOf(kNotes), "AXFocusedWindow",
                                    macsim::AXAttributeValue::elementRef(notesWindow));
  macsim::applications().setFrontmost(kNotes);
  Pump();
  StartGlobalFocusObserver();
  macsim::ax_set_window_frame(notesWindow, 1, 2, 400, 300);
  macsim::RunLoop::runUntilIdle(macsim::kEventTrackingRunLoopMode);
  auto events = channel->events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].type, "moved");
}

TEST_F(AxEventsTest, ReplacingTheChannelClosesTheOldOne) {
  auto next = std::make_shared<RecordingChannel<AxEvent>>();
  SetAxEventChannel(next);
  EXPECT_TRUE(channel->closed());
  EXPECT_FALSE(next->closed());
}

}  // namespace
}  // namespace panescout
