// The window server as CoreGraphics reports it: list options, entry keys, overrides and images.
#include <gtest/gtest.h>

#include <vector>

#include "macsim/coregraphics.h"
#include "macsim/world.h"

namespace {

std::vector<int64_t> ids(CFArrayRef list) {
  std::vector<int64_t> out;
  for (CFIndex i = 0; i < CFArrayGetCount(list); ++i) {
    auto entry = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(list, i));
    int64_t id = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(entry, kCGWindowNumber)), kCFNumberSInt64Type, &id);
    out.push_back(id);
  }
  CFRelease(list);
  return out;
}

class WindowServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    macsim::world().reset();
    macsim::DisplaySpec display;
    display.scale = 2;
    macsim::window_server().addDisplay(display);
    desktop = add(1, "Dock", [](auto& w) { w.layer = -2147483623, w.desktopElement = true; }, true);
    hidden = add(2, "Mail", [](auto& w) { w.onScreen = false; });
    back = add(3, "Notes", [](auto& w) { w.title = "a"; });
    front = add(4, "Chat", [](auto&) {});
  }
  template <class Change>
  CGWindowID add(int32_t pid, const char* owner, Change change, bool atBack = false) {
    macsim::WindowSpec details;
    details.pid = pid;
    details.owner = owner;
    change(details);
    return macsim::window_server().addWindow(std::move(details), atBack);
  }
  CGWindowID desktop, hidden, back, front;
};

TEST_F(WindowServerTest, ListOptionsSelectAndOrderFrontToBack) {
  struct Case {
    CGWindowListOption option;
    CGWindowID relative;
    std::vector<int64_t> expected;
  };
  const std::vector<Case> table = {
      {kCGWindowListOptionAll, 0, {front, back, hidden, desktop}},
      {kCGWindowListOptionOnScreenOnly, 0, {front, back, desktop}},
      {kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements, 0, {front, back}},
      {kCGWindowListOptionIncludingWindow, hidden, {hidden}},
      {kCGWindowListOptionIncludingWindow | kCGWindowListExcludeDesktopElements, desktop, {}},
      {kCGWindowListOptionIncludingWindow, 999, {}},
      {kCGWindowListOptionOnScreenAboveWindow, back, {front}},
      {kCGWindowListOptionOnScreenBelowWindow | kCGWindowListOptionIncludingWindow, back, {back, desktop}},
  };
  for (const auto& c : table)
    EXPECT_EQ(ids(CGWindowListCopyWindowInfo(c.option, c.relative)), c.expected) << "option " << c.option;
}

TEST_F(WindowServerTest, EntryKeysAndOverrides) {
  macsim::window_server().updateWindow(back, [](macsim::WindowSpec& w) {
    w.bounds = CGRectMake(10.5, 20, 300.25, 200);
    w.keyOverrides["kCGWindowOwnerPID"] = macsim::CFRef<CFTypeRef>::adopt(CFSTR("not a number"));
    w.keyOverrides["kCGWindowLayer"] = {};
  });
  CFArrayRef list = CGWindowListCopyWindowInfo(kCGWindowListOptionIncludingWindow, back);
  auto entry = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(list, 0));
  CGRect bounds;
  ASSERT_TRUE(CGRectMakeWithDictionaryRepresentation(
      static_cast<CFDictionaryRef>(CFDictionaryGetValue(entry, kCGWindowBounds)), &bounds));
  EXPECT_TRUE(CGRectEqualToRect(bounds, CGRectMake(10.5, 20, 300.25, 200)));
  EXPECT_EQ(CFGetTypeID(CFDictionaryGetValue(entry, kCGWindowOwnerPID)), CFStringGetTypeID());
  EXPECT_FALSE(CFDictionaryContainsKey(entry, kCGWindowLayer));
  EXPECT_EQ(macsim::cf_string(static_cast<CFStringRef>(CFDictionaryGetValue(entry, kCGWindowName))), "a");
  EXPECT_EQ(CFDictionaryGetValue(entry, kCGWindowIsOnscreen), kCFBooleanTrue);
  CFRelease(list);
  list = CGWindowListCopyWindowInfo(kCGWindowListOptionIncludingWindow, front);
  EXPECT_FALSE(CFDictionaryContainsKey(static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(list, 0)), kCGWindowName));
  CFRelease(list);
}

TEST_F(WindowServerTest, WindowImageIsAtTheBackingScaleWithItsQuadrants) {
  CGImageRef image = CGWindowListCreateImage(CGRectNull, kCGWindowListOptionIncludingWindow, back,
                                             kCGWindowImageBestResolution);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(CGImageGetWidth(image), 1600u);
  EXPECT_EQ(CGImageGetHeight(image), 1200u);
  CGColorSpaceRef space = CGColorSpaceCreateWithName(kCGColorSpaceSRGB);
  CGContextRef context = CGBitmapContextCreate(nullptr, 4, 4, 8, 16, space, kCGImageAlphaNoneSkipLast | kCGBitmapByteOrder32Big);
  CGContextDrawImage(context, CGRectMake(0, 0, 4, 4), image);
  const auto* px = static_cast<const uint8_t*>(CGBitmapContextGetData(context));
  const auto color = macsim::window_server().window(back)->color;
  const int corners[4][2] = {{0, 0}, {3, 0}, {0, 3}, {3, 3}};  // memory row 0 is the top
  for (int q = 0; q < 4; ++q) {
    const uint8_t* p = px + corners[q][1] * 16 + corners[q][0] * 4;
    const auto expected = macsim::window_quadrant_color(color, q);
    EXPECT_EQ((macsim::RGB{p[0], p[1], p[2]}), expected) << "quadrant " << q;
  }
  CGContextRelease(context);
  CGColorSpaceRelease(space);
  CGImageRelease(image);
  EXPECT_EQ(CGWindowListCreateImage(CGRectNull, kCGWindowListOptionIncludingWindow, hidden, 0), nullptr);
}

TEST_F(WindowServerTest, DisplaysAndTheirList) {
  macsim::DisplaySpec second;
  second.bounds = CGRectMake(1920, 0, 1280, 1024);
  second.online = false;
  const auto offline = macsim::window_server().addDisplay(second);
  CGDirectDisplayID list[32];
  uint32_t count = 0;
  ASSERT_EQ(CGGetOnlineDisplayList(32, list, &count), kCGErrorSuccess);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(list[0], CGMainDisplayID());
  EXPECT_NE(offline, CGMainDisplayID());
  EXPECT_EQ(CGDisplayBounds(offline).size.width, 1280);
  EXPECT_EQ(CGDisplayBounds(4242).size.width, 0);
}

}  // namespace
