// Windows tied to the window server, screens and colours.
#include <gtest/gtest.h>

#include "macsim/appkit_screen.h"
#include "macsim/appkit_window.h"
#include "macsim/world.h"

namespace {

class AppKitWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    macsim::world().reset();
    macsim::DisplaySpec primary;
    primary.bounds = CGRectMake(0, 0, 1440, 900);
    primary.scale = 2;
    macsim::window_server().addDisplay(primary);
  }
  macsim::HostWindow host(CGRect bounds, CGFloat titleBar = 0) {
    macsim::HostWindowSpec details;
    details.server.bounds = bounds;
    details.titleBarHeight = titleBar;
    return macsim::add_host_window(details);
  }
};

TEST_F(AppKitWindows, FrameIsInAppKitCoordinatesAndContentLeavesOutTheTitleBar) {
  auto w = host(CGRectMake(100, 50, 800, 600), 28).window;
  const NSRect frame = w->frame();
  EXPECT_EQ(frame.origin.y, 900 - 650);
  EXPECT_EQ(frame.size.width, 800);
  EXPECT_EQ(w->contentRectForFrameRect(frame).size.height, 572);
}

TEST_F(AppKitWindows, OcclusionFollowsWhatCoversTheWindow) {
  auto w = host(CGRectMake(100, 100, 400, 300)).window;
  EXPECT_EQ(w->occlusionState(), NSWindowOcclusionStateVisible);
  macsim::WindowSpec cover;
  cover.bounds = CGRectMake(0, 0, 300, 900);
  macsim::window_server().addWindow(cover);
  EXPECT_EQ(w->occlusionState(), NSWindowOcclusionStateVisible);  // its right part still shows
  cover.bounds = CGRectMake(290, 0, 400, 900);
  cover.id = 0;
  macsim::window_server().addWindow(cover);
  EXPECT_EQ(w->occlusionState(), 0u);
}

TEST_F(AppKitWindows, OrderBackGoesBehindItsLevelOnly) {
  macsim::WindowSpec other;
  const CGWindowID normal = macsim::window_server().addWindow(other);
  other.layer = CGWindowLevelForKey(kCGDesktopIconWindowLevelKey);
  const CGWindowID icons = macsim::window_server().addWindow(other, true);
  auto made = host(CGRectMake(0, 0, 100, 100));
  made.window->setLevel(CGWindowLevelForKey(kCGDesktopWindowLevelKey));
  made.window->orderBack(nullptr);
  const auto list = macsim::window_server().windows();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].id, normal);
  EXPECT_EQ(list[1].id, icons);
  EXPECT_EQ(list[2].id, made.windowNumber);
}

TEST_F(AppKitWindows, BelowWindowImageShowsOnlyWhatIsBehind) {
  macsim::WindowSpec back;
  back.bounds = CGRectMake(0, 0, 1440, 900);
  back.color = {200, 10, 10};
  macsim::window_server().addWindow(back);
  auto made = host(CGRectMake(0, 0, 1440, 900));
  CGImageRef image = CGWindowListCreateImage(CGRectMake(0, 0, 1440, 900), kCGWindowListOptionOnScreenBelowWindow,
                                             made.windowNumber, kCGWindowImageDefault);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(CGImageGetWidth(image), 1440u);
  CGImageRelease(image);
  EXPECT_EQ(CGWindowListCreateImage(CGRectMake(0, 0, 10, 10), kCGWindowListOptionOnScreenBelowWindow, 999, 0), nullptr);
}

TEST_F(AppKitWindows, ScreensAboveThePrimaryHavePositiveAppKitY) {
  macsim::DisplaySpec above;
  above.bounds = CGRectMake(0, -1080, 1920, 1080);
  macsim::window_server().addDisplay(above);
  const auto screens = NSScreen::screens();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[1]->frame().origin.y, 900);
  EXPECT_EQ(screens[0]->backingScaleFactor(), 2);
  auto uuid = CGDisplayCreateUUIDFromDisplayID(screens[0]->displayID());
  ASSERT_NE(uuid, nullptr);
  CFRelease(uuid);
  macsim::set_display_uuid(screens[0]->displayID(), std::nullopt);
  EXPECT_EQ(CGDisplayCreateUUIDFromDisplayID(screens[0]->displayID()), nullptr);
}

TEST(NSColorConversion, DisplayP3RedLeavesTheSRGBGamut) {
  auto p3 = NSColor::colorWithComponents(NSColorSpace::displayP3ColorSpace(), 1, 0, 0, 1);
  auto srgb = p3.get()->colorUsingColorSpace(NSColorSpace::sRGBColorSpace());
  ASSERT_TRUE(srgb);
  EXPECT_GT(srgb.get()->redComponent(), 1.0);
  EXPECT_LT(srgb.get()->greenComponent(), 0.0);
  EXPECT_FALSE(NSColor::patternColor().get()->colorUsingColorSpace(NSColorSpace::sRGBColorSpace()));
}

}  // namespace
