// Session event taps: delivery on the tap's run loop, swallowing, disabling.
#include <gtest/gtest.h>

#include <optional>

#include "macsim/accessibility.h"
#include "macsim/coregraphics.h"
#include "macsim/world.h"

namespace {

int g_seen = 0;
CGEventType g_lastType = 0;

CGEventRef swallowTab(CGEventTapProxy, CGEventType type, CGEventRef event, void*) {
  ++g_seen;
  g_lastType = type;
  return CGEventGetIntegerValueField(event, kCGKeyboardEventKeycode) == 48 ? nullptr : event;
}

class EventTapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    macsim::world().reset();
    macsim::permissions().setAccessibility(true);
    g_seen = 0;
  }
  std::optional<bool> post(uint16_t key) {
    std::optional<bool> result;
    macsim::post_keyboard_event(key, kCGEventFlagMaskCommand, true, [&](bool swallowed) { result = swallowed; });
    macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode);
    return result;
  }
};

TEST_F(EventTapTest, SwallowsOnItsRunLoopAndPassesTheRest) {
  CFMachPortRef tap = CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionDefault,
                                       CGEventMaskBit(kCGEventKeyDown), swallowTab, nullptr);
  ASSERT_NE(tap, nullptr);
  CFRunLoopSourceRef source = CFMachPortCreateRunLoopSource(nullptr, tap, 0);
  CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopCommonModes);
  EXPECT_EQ(post(48), true);
  EXPECT_EQ(post(0), false);
  EXPECT_EQ(g_seen, 2);

  macsim::disable_event_taps(kCGEventTapDisabledByTimeout);
  macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode);
  EXPECT_EQ(g_lastType, kCGEventTapDisabledByTimeout);
  EXPECT_FALSE(CGEventTapIsEnabled(tap));
  EXPECT_EQ(post(48), false);

  CFRunLoopRemoveSource(CFRunLoopGetCurrent(), source, kCFRunLoopCommonModes);
  CFRelease(source);
  CFRelease(tap);
  EXPECT_EQ(macsim::event_tap_count(), 0);
}

TEST_F(EventTapTest, NotTrustedMeansNoTap) {
  macsim::permissions().setAccessibility(false);
  EXPECT_EQ(CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionDefault,
                             CGEventMaskBit(kCGEventKeyDown), swallowTab, nullptr),
            nullptr);
}

}  // namespace
