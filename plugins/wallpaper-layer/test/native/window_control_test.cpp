#include "window_control.h"

#include "desk_fixture.h"

namespace deskanchor {
namespace {

using deskanchor_test::DeskWorld;

class WindowControl : public DeskWorld {
 protected:
  macsim::HostWindow Host(CGRect bounds, CGFloat titleBar = 0) {
    macsim::HostWindowSpec details;
    details.server.bounds = bounds;
    details.titleBarHeight = titleBar;
    return macsim::add_host_window(details);
  }
};

TEST_F(WindowControl, AttachPinsTheWindowBehindEverythingAndReportsItsSizes) {
  AddDisplay(CGRectMake(0, 0, 1440, 900));
  macsim::WindowSpec other;
  macsim::window_server().addWindow(other);
  auto host = Host(CGRectMake(10, 10, 800, 600));
  const AttachResult r = AttachToDesktop(*host.window);
  EXPECT_EQ(r.host, kHostAttached);
  EXPECT_EQ(r.width, 800);
  EXPECT_EQ(r.height, 600);
  EXPECT_EQ(r.clientWidth, 800);
  EXPECT_EQ(r.clientHeight, 600);
  EXPECT_EQ(host.window->level(), CGWindowLevelForKey(kCGDesktopWindowLevelKey));
  EXPECT_EQ(host.window->collectionBehavior(), 0x51u);
  EXPECT_TRUE(host.window->ignoresMouseEvents());
  EXPECT_EQ(macsim::window_server().windows().back().id, host.windowNumber);
}

TEST_F(WindowControl, ContentRectLeavesOutTheTitleBar) {
  auto host = Host(CGRectMake(0, 0, 800, 600), 28);
  const AttachResult r = AttachToDesktop(*host.window);
  EXPECT_EQ(r.height, 600);
  EXPECT_EQ(r.clientHeight, 572);
}

TEST_F(WindowControl, DetachRestoresLevelAndBehaviourButStaysClickThrough) {
  auto fresh = Host(CGRectMake(0, 0, 100, 100));
  fresh.window->setLevel(5);
  DetachFromDesktop(*fresh.window);
  EXPECT_EQ(fresh.window->level(), NSNormalWindowLevel);
  EXPECT_EQ(fresh.window->collectionBehavior(), 0u);
  auto attached = Host(CGRectMake(0, 0, 100, 100));
  AttachToDesktop(*attached.window);
  DetachFromDesktop(*attached.window);
  EXPECT_EQ(attached.window->level(), 0);
  EXPECT_TRUE(attached.window->ignoresMouseEvents());
}

TEST_F(WindowControl, OccludedOnlyWhenFullyCovered) {
  AddDisplay(CGRectMake(0, 0, 1440, 900));
  auto host = Host(CGRectMake(0, 0, 400, 300));
  EXPECT_FALSE(IsOccluded(*host.window));
  macsim::WindowSpec cover;
  cover.bounds = CGRectMake(0, 0, 1440, 900);
  macsim::window_server().addWindow(cover);
  EXPECT_TRUE(IsOccluded(*host.window));
}

TEST_F(WindowControl, OnlyLiveViewsInWindowsGiveAWindow) {
  EXPECT_EQ(WindowOfView(nullptr), nullptr);
  int notAView = 0;
  EXPECT_EQ(WindowOfView(&notAView), nullptr);
  const uintptr_t orphan = macsim::register_view(std::make_shared<NSView>(nullptr));
  EXPECT_EQ(WindowOfView(reinterpret_cast<const void*>(orphan)), nullptr);
  auto host = Host(CGRectMake(0, 0, 10, 10));
  EXPECT_EQ(WindowOfView(reinterpret_cast<const void*>(host.viewHandle)), host.window);
}

}  // namespace
}  // namespace deskanchor
