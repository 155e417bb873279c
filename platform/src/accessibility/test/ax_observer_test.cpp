#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "macsim/accessibility.h"
#include "macsim/appkit_workspace.h"
#include "macsim/faults.h"
#include "macsim/runloop.h"
#include "macsim/world.h"

namespace {

using macsim::accessibility_tree;
using macsim::AXElementId;

constexpr pid_t kPid = 42;

struct Heard {
  AXElementId element;
  std::string notification;
  void* refcon;
};

std::vector<Heard>& heard() {
  static std::vector<Heard> items;
  return items;
}

void record(AXObserverRef, AXUIElementRef element, CFStringRef notification, void* refcon) {
  heard().push_back({macsim::ax_element_id(element), macsim::cf_string(notification), refcon});
}

class AXObserverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    macsim::world().reset();
    macsim::permissions().setAccessibility(true);
    heard().clear();
    window = accessibility_tree().addWindow(kPid, 10, 20, 300, 200, "a");
    ASSERT_EQ(AXObserverCreate(kPid, record, &observer), kAXErrorSuccess);
    app = AXUIElementCreateApplication(kPid);
    CFRunLoopAddSource(CFRunLoopGetMain(), AXObserverGetRunLoopSource(observer), kCFRunLoopDefaultMode);
  }
  void TearDown() override {
    if (observer) CFRelease(observer);
    CFRelease(app);
    macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode);
  }
  AXUIElementRef windowHandle() {
    CFArrayRef windows = nullptr;
    EXPECT_EQ(AXUIElementCopyAttributeValues(app, kAXWindowsAttribute, 0, 10, &windows), kAXErrorSuccess);
    auto element = static_cast<AXUIElementRef>(CFRetain(CFArrayGetValueAtIndex(windows, 0)));
    CFRelease(windows);
    return element;
  }

  AXElementId window = 0;
  AXObserverRef observer = nullptr;
  AXUIElementRef app = nullptr;
  int refcon = 0;
};

TEST_F(AXObserverTest, DeliversOnTheMainRunLoopOnlyInTheSourcesMode) {
  AXUIElementRef element = windowHandle();
  ASSERT_EQ(AXObserverAddNotification(observer, element, kAXWindowMovedNotification, &refcon), kAXErrorSuccess);
  macsim::ax_set_window_frame(window, 50, 60, 300, 200);
  EXPECT_TRUE(heard().empty()) << "delivery waits for the run loop";
  macsim::RunLoop::runUntilIdle(macsim::kEventTrackingRunLoopMode);
  EXPECT_TRUE(heard().empty()) << "the source was added in the default mode only";
  macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode);
  ASSERT_EQ(heard().size(), 1u);
  EXPECT_EQ(heard()[0].element, window);
  EXPECT_EQ(heard()[0].notification, "AXWindowMoved");
  EXPECT_EQ(heard()[0].refcon, &refcon);
  CFRelease(element);
}

TEST_F(AXObserverTest, MoveAndResizeArePostedByWhatChanged) {
  AXUIElementRef element = windowHandle();
  AXObserverAddNotification(observer, element, kAXWindowMovedNotification, nullptr);
  AXObserverAddNotification(observer, element, kAXWindowResizedNotification, nullptr);
  macsim::ax_set_window_frame(window, 10, 20, 400, 200);
  macsim::ax_set_window_frame(window, 0, 0, 100, 100);
  macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode);
  std::vector<std::string> names;
  for (const auto& h : heard()) names.push_back(h.notification);
  EXPECT_EQ(names, (std::vector<std::string>{"AXWindowResized", "AXWindowMoved", "AXWindowResized"}));
  auto frame = accessibility_tree().attribute(window, "AXFrame");
  EXPECT_EQ(frame->geometry, (std::array<double, 4>{0, 0, 100, 100}));
  CFRelease(element);
}

TEST_F(AXObserverTest, ApplicationRegistrationsHearFocusAndNewWindows) {
  AXObserverAddNotification(observer, app, kAXFocusedWindowChangedNotification, nullptr);
  AXObserverAddNotification(observer, app, kAXWindowCreatedNotification, nullptr);
  const AXElementId opened = macsim::ax_open_window(kPid, 0, 0, 10, 10, "new");
  macsim::ax_focus_window(opened);
  macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode);
  ASSERT_EQ(heard().size(), 2u);
  EXPECT_EQ(heard()[0].notification, "AXWindowCreated");
  EXPECT_EQ(heard()[0].element, opened);
  EXPECT_EQ(heard()[1].notification, "AXFocusedWindowChanged");
  EXPECT_EQ(heard()[1].element, opened);
}

TEST_F(AXObserverTest, WindowsNotRegisteredAreNotHeard) {
  const AXElementId other = accessibility_tree().addWindow(kPid, 0, 0, 5, 5, "other");
  AXUIElementRef element = windowHandle();
  AXObserverAddNotification(observer, element, kAXTitleChangedNotification, nullptr);
  macsim::ax_set_window_title(other, "x");
  macsim::ax_set_window_title(window, "b");
  macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode);
  ASSERT_EQ(heard().size(), 1u);
  EXPECT_EQ(heard()[0].element, window);
  CFRelease(element);
}

TEST_F(AXObserverTest, RegistrationAnswers) {
  AXUIElementRef element = windowHandle();
  EXPECT_EQ(AXObserverAddNotification(observer, element, kAXTitleChangedNotification, nullptr), kAXErrorSuccess);
  EXPECT_EQ(AXObserverAddNotification(observer, element, kAXTitleChangedNotification, nullptr),
            kAXErrorNotificationAlreadyRegistered);
  EXPECT_EQ(AXObserverRemoveNotification(observer, element, kAXTitleChangedNotification), kAXErrorSuccess);
  EXPECT_EQ(AXObserverRemoveNotification(observer, element, kAXTitleChangedNotification),
            kAXErrorNotificationNotRegistered);
  macsim::permissions().setAccessibility(false);
  EXPECT_EQ(AXObserverAddNotification(observer, element, kAXTitleChangedNotification, nullptr), kAXErrorAPIDisabled);
  CFRelease(element);

  AXObserverRef refused = nullptr;
  EXPECT_EQ(AXObserverCreate(0, record, &refused), kAXErrorIllegalArgument);
  macsim::faults().set("AXObserverCreate", macsim::Fault::status(kAXErrorCannotComplete));
  EXPECT_EQ(AXObserverCreate(kPid, record, &refused), kAXErrorCannotComplete);
  EXPECT_EQ(refused, nullptr);
}

TEST_F(AXObserverTest, ClosedWindowIsDestroyedAndInvalid) {
  AXUIElementRef element = windowHandle();
  AXObserverAddNotification(observer, element, kAXUIElementDestroyedNotification, nullptr);
  macsim::ax_close_window(window);
  macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode);
  ASSERT_EQ(heard().size(), 1u);
  EXPECT_EQ(heard()[0].notification, "AXUIElementDestroyed");
  CFTypeRef value = nullptr;
  EXPECT_EQ(AXUIElementCopyAttributeValue(element, kAXTitleAttribute, &value), kAXErrorInvalidUIElement);
  EXPECT_EQ(macsim::ax_registration_count(), 0);
  CFRelease(element);
}

TEST_F(AXObserverTest, QuittingProcessInvalidatesItsElementsAndEndsItsRegistrations) {
  macsim::applications().add({kPid, "Notes", std::nullopt, {}});
  AXUIElementRef element = windowHandle();
  AXObserverAddNotification(observer, element, kAXWindowMovedNotification, nullptr);
  AXObserverAddNotification(observer, element, kAXUIElementDestroyedNotification, nullptr);
  macsim::applications().remove(kPid);
  macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode);
  ASSERT_EQ(heard().size(), 1u);
  EXPECT_EQ(heard()[0].notification, "AXUIElementDestroyed");
  EXPECT_EQ(AXObserverAddNotification(observer, element, kAXWindowMovedNotification, nullptr),
            kAXErrorInvalidUIElement);
  EXPECT_EQ(macsim::ax_registration_count(), 0);
  CFRelease(element);
}

TEST_F(AXObserverTest, ReleasedObserverHearsNothingAndLeavesNothing) {
  const long observers = macsim::ax_live_observer_count();
  AXUIElementRef element = windowHandle();
  AXObserverAddNotification(observer, element, kAXTitleChangedNotification, nullptr);
  macsim::ax_set_window_title(window, "queued");
  CFRelease(observer);
  observer = nullptr;
  macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode);
  EXPECT_TRUE(heard().empty());
  EXPECT_EQ(macsim::ax_live_observer_count(), observers - 1);
  EXPECT_EQ(macsim::ax_registration_count(), 0);
  CFRelease(element);
}

AXObserverRef g_selfReleasing = nullptr;

void releaseSelf(AXObserverRef observer, AXUIElementRef, CFStringRef, void*) {
  heard().push_back({0, "released", nullptr});
  CFRelease(observer);
  g_selfReleasing = nullptr;
}

TEST_F(AXObserverTest, ObserverReleasedByItsOwnCallbackStopsDelivering) {
  ASSERT_EQ(AXObserverCreate(kPid, releaseSelf, &g_selfReleasing), kAXErrorSuccess);
  CFRunLoopAddSource(CFRunLoopGetMain(), AXObserverGetRunLoopSource(g_selfReleasing), kCFRunLoopDefaultMode);
  AXUIElementRef element = windowHandle();
  AXObserverAddNotification(g_selfReleasing, element, kAXTitleChangedNotification, nullptr);
  macsim::ax_set_window_title(window, "one");
  macsim::ax_set_window_title(window, "two");
  macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode);
  EXPECT_EQ(heard().size(), 1u);
  EXPECT_EQ(g_selfReleasing, nullptr);
  CFRelease(element);
}

TEST_F(AXObserverTest, PostsFromOtherThreadsArriveOnTheMainThread) {
  AXObserverAddNotification(observer, app, kAXFocusedWindowChangedNotification, nullptr);
  std::thread([this] { macsim::ax_focus_window(window); }).join();
  macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode);
  EXPECT_EQ(heard().size(), 1u);
}

}  // namespace
