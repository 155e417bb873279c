#include "wallpaper_capture.h"

#include <future>

#include "desk_fixture.h"
#include "macsim/accessibility.h"
#include "macsim/appkit_workspace.h"
#include "macsim/faults.h"
#include "macsim/process_info.h"

namespace deskanchor {
namespace {

using deskanchor_test::DeskWorld;
using deskanchor_test::JpegSize;

class WallpaperCapture : public DeskWorld {
 protected:
  void SetUp() override {
    DeskWorld::SetUp();
    AddDisplay(CGRectMake(0, 0, 1440, 900), 2);
    macsim::WindowSpec wallpaper;
    wallpaper.bounds = CGRectMake(0, 0, 1440, 900);
    wallpaper.pid = 77;
    wallpaper.desktopElement = true;
    wallpaper.layer = CGWindowLevelForKey(kCGDesktopWindowLevelKey) - 1;
    agent_ = macsim::window_server().addWindow(wallpaper, true);
    macsim::applications().add({77, std::string("Wallpaper"), std::string(kWallpaperAgentBundle), {}});
    macsim::HostWindowSpec details;
    details.server.bounds = CGRectMake(0, 0, 1440, 900);
    host_ = macsim::add_host_window(details);
  }

  std::unique_ptr<Capture> Run(const NSWindow& window) {
    auto job = PrepareCapture(window);
    if (!job) return nullptr;
    std::promise<std::unique_ptr<Capture>> result;
    StartCapture(*job, [&](std::unique_ptr<Capture> c) { result.set_value(std::move(c)); });
    return result.get_future().get();
  }

  CGWindowID agent_;
  macsim::HostWindow host_;
};

TEST_F(WallpaperCapture, ScreenshotOfTheAgentWindowAtBackingResolution) {
  macsim::permissions().setScreenRecording(true);
  const auto capture = Run(*host_.window);
  ASSERT_TRUE(capture);
  EXPECT_EQ(capture->source, kSourceScreenCaptureKit);
  EXPECT_EQ(capture->width, 1440);
  EXPECT_EQ(capture->height, 900);
  EXPECT_EQ(JpegSize(capture->image), std::make_pair(size_t{2880}, size_t{1800}));
}

TEST_F(WallpaperCapture, WithoutPermissionOrOnOlderSystemsItIsBelowWindow) {
  macsim::permissions().setScreenRecording(false);
  auto capture = Run(*host_.window);
  ASSERT_TRUE(capture);
  EXPECT_EQ(capture->source, kSourceBelowWindow);
  macsim::permissions().setScreenRecording(true);
  macsim::set_operating_system_version({13, 6, 0});
  capture = Run(*host_.window);
  ASSERT_TRUE(capture);
  EXPECT_EQ(capture->source, kSourceBelowWindow);
}

TEST_F(WallpaperCapture, FailedScreenshotFallsBackInsteadOfGivingNothing) {
  macsim::permissions().setScreenRecording(true);
  macsim::faults().set("SCScreenshotManager.captureImageWithFilter", macsim::Fault::null());
  const auto capture = Run(*host_.window);
  ASSERT_TRUE(capture);
  EXPECT_EQ(capture->source, kSourceBelowWindow);
}

TEST_F(WallpaperCapture, WindowNumberZeroEndsInNothingBelowWindow) {
  NSWindow unnumbered(true);
  EXPECT_FALSE(Run(unnumbered));  // also no screen of its own: captured against the first screen
}

TEST_F(WallpaperCapture, NoScreenNoJob) {
  macsim::window_server().removeDisplay(macsim::window_server().displays().front().id);
  EXPECT_FALSE(PrepareCapture(*host_.window));
}

}  // namespace
}  // namespace deskanchor
