#include <gtest/gtest.h>

#include "macsim/accessibility.h"
#include "macsim/faults.h"
#include "macsim/world.h"

namespace {

using macsim::accessibility_tree;
using macsim::AXAttributeValue;
using macsim::CFRef;

struct Rect {
  double x, y, width, height;
};

constexpr pid_t kPid = 42;

class AXElements : public ::testing::Test {
 protected:
  void SetUp() override {
    macsim::world().reset();
    macsim::permissions().setAccessibility(true);
    window_ = accessibility_tree().addWindow(kPid, 10, 20, 300, 200, "Doc");
    startElements_ = macsim::ax_live_element_count();
    startObjects_ = macsim::cf_live_count();
  }
  void TearDown() override {
    EXPECT_EQ(macsim::ax_live_element_count(), startElements_);
    EXPECT_EQ(macsim::cf_live_count(), startObjects_);
  }

  static CFRef<CFTypeRef> copy(AXUIElementRef element, const char* attribute, AXError* error = nullptr) {
    CFTypeRef value = nullptr;
    AXError result = AXUIElementCopyAttributeValue(element, macsim::cf_constant_string(attribute), &value);
    if (error) *error = result;
    return CFRef<CFTypeRef>::adopt(value);
  }

  macsim::AXElementId window_ = 0;
  long startElements_ = 0;
  long startObjects_ = 0;
};

TEST_F(AXElements, ApplicationListsItsWindowsWithGeometryAndTitle) {
  auto app = CFRef<AXUIElementRef>::adopt(AXUIElementCreateApplication(kPid));
  CFArrayRef windows = nullptr;
  ASSERT_EQ(AXUIElementCopyAttributeValues(app.get(), kAXWindowsAttribute, 0, 1000, &windows), kAXErrorSuccess);
  auto owned = CFRef<CFArrayRef>::adopt(windows);
  ASSERT_EQ(CFArrayGetCount(windows), 1);
  auto window = static_cast<AXUIElementRef>(CFArrayGetValueAtIndex(windows, 0));
  EXPECT_EQ(macsim::ax_element_id(window), window_);

  double point[2], size[2];
  Rect frame{};
  auto position = copy(window, "AXPosition");
  ASSERT_TRUE(AXValueGetValue(static_cast<AXValueRef>(position.get()), kAXValueCGPointType, point));
  EXPECT_FALSE(AXValueGetValue(static_cast<AXValueRef>(position.get()), kAXValueCGSizeType, size));
  ASSERT_TRUE(AXValueGetValue(static_cast<AXValueRef>(copy(window, "AXSize").get()), kAXValueCGSizeType, size));
  ASSERT_TRUE(AXValueGetValue(static_cast<AXValueRef>(copy(window, "AXFrame").get()), kAXValueCGRectType, &frame));
  EXPECT_EQ(point[0], 10);
  EXPECT_EQ(point[1], 20);
  EXPECT_EQ(size[0], 300);
  EXPECT_EQ(size[1], 200);
  EXPECT_EQ(frame.width, 300);
  EXPECT_EQ(macsim::cf_string(static_cast<CFStringRef>(copy(window, "AXTitle").get())), "Doc");
}

TEST_F(AXElements, ErrorsForMissingPermissionProcessAttributeAndElement) {
  auto app = CFRef<AXUIElementRef>::adopt(AXUIElementCreateApplication(kPid));
  auto stranger = CFRef<AXUIElementRef>::adopt(AXUIElementCreateApplication(7));
  AXError error = kAXErrorSuccess;
  copy(app.get(), "AXFocusedWindow", &error);
  EXPECT_EQ(error, kAXErrorAttributeUnsupported);
  copy(stranger.get(), "AXWindows", &error);
  EXPECT_EQ(error, kAXErrorCannotComplete);

  macsim::permissions().setAccessibility(false);
  copy(app.get(), "AXWindows", &error);
  EXPECT_EQ(error, kAXErrorAPIDisabled);
  macsim::permissions().setAccessibility(true);

  auto window = copy(app.get(), "AXWindows");
  auto handle = static_cast<AXUIElementRef>(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(window.get()), 0));
  accessibility_tree().removeElement(window_);
  copy(handle, "AXTitle", &error);
  EXPECT_EQ(error, kAXErrorInvalidUIElement);
  EXPECT_EQ(AXUIElementPerformAction(handle, kAXRaiseAction), kAXErrorInvalidUIElement);
}

TEST_F(AXElements, WritesAndActionsAreRecordedAndTakeEffect) {
  const auto second = accessibility_tree().addWindow(kPid, 0, 0, 50, 50, "Other");
  auto app = CFRef<AXUIElementRef>::adopt(AXUIElementCreateApplication(kPid));
  auto windows = copy(app.get(), "AXWindows");
  auto other = static_cast<AXUIElementRef>(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(windows.get()), 1));

  EXPECT_EQ(AXUIElementSetAttributeValue(other, kAXMinimizedAttribute, kCFBooleanTrue), kAXErrorSuccess);
  EXPECT_EQ(AXUIElementSetAttributeValue(other, CFSTR("AXNoSuch"), kCFBooleanTrue), kAXErrorAttributeUnsupported);
  EXPECT_TRUE(accessibility_tree().attribute(second, "AXMinimized")->boolean);

  EXPECT_EQ(AXUIElementPerformAction(other, kAXRaiseAction), kAXErrorSuccess);
  EXPECT_EQ(accessibility_tree().attribute(accessibility_tree().applicationOf(kPid), "AXWindows")->elements,
            (std::vector<macsim::AXElementId>{second, window_}));
  auto focused = copy(app.get(), "AXFocusedWindow");
  EXPECT_EQ(macsim::ax_element_id(static_cast<AXUIElementRef>(focused.get())), second);

  ASSERT_EQ(accessibility_tree().writes().size(), 1u);
  EXPECT_EQ(accessibility_tree().writes()[0].element, second);
  EXPECT_EQ(accessibility_tree().writes()[0].attribute, "AXMinimized");
  ASSERT_EQ(accessibility_tree().actions().size(), 1u);
  EXPECT_EQ(accessibility_tree().actions()[0].action, "AXRaise");
}

TEST_F(AXElements, WrongKindValuesAndPagedCopies) {
  accessibility_tree().setAttribute(window_, "AXPosition", AXAttributeValue::size(1, 2));
  double point[2] = {-1, -1};
  auto app = CFRef<AXUIElementRef>::adopt(AXUIElementCreateApplication(kPid));
  auto windows = copy(app.get(), "AXWindows");
  auto window = static_cast<AXUIElementRef>(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(windows.get()), 0));
  auto position = copy(window, "AXPosition");
  EXPECT_EQ(AXValueGetType(static_cast<AXValueRef>(position.get())), kAXValueCGSizeType);
  EXPECT_FALSE(AXValueGetValue(static_cast<AXValueRef>(position.get()), kAXValueCGPointType, point));
  EXPECT_EQ(point[0], -1);

  accessibility_tree().addWindow(kPid, 0, 0, 1, 1, "b");
  CFArrayRef page = nullptr;
  ASSERT_EQ(AXUIElementCopyAttributeValues(app.get(), kAXWindowsAttribute, 1, 1000, &page), kAXErrorSuccess);
  EXPECT_EQ(CFArrayGetCount(page), 1);
  CFRelease(page);
}

TEST_F(AXElements, FaultsReturnTheirStatus) {
  auto app = CFRef<AXUIElementRef>::adopt(AXUIElementCreateApplication(kPid));
  macsim::faults().set("AXUIElementCopyAttributeValue", macsim::Fault::status(kAXErrorCannotComplete).times(1));
  AXError error = kAXErrorSuccess;
  copy(app.get(), "AXWindows", &error);
  EXPECT_EQ(error, kAXErrorCannotComplete);
  copy(app.get(), "AXWindows", &error);
  EXPECT_EQ(error, kAXErrorSuccess);
}

}  // namespace
