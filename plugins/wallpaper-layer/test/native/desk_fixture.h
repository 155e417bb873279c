// A simulated Mac for the engine's tests: an empty world over a temporary file-system root.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "macsim/appkit_screen.h"
#include "macsim/appkit_window.h"
#include "macsim/imageio.h"
#include "macsim/world.h"

namespace deskanchor_test {

class DeskWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("deskanchor_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    macsim::world().reset();
    macsim::world().setRoot(root_);
    macsim::world().setHomeDirectory("/Users/tester");
  }
  void TearDown() override {
    macsim::world().reset();
    macsim::world().setRoot({});
    std::filesystem::remove_all(root_);
  }

  CGDirectDisplayID AddDisplay(CGRect bounds, double scale = 1) {
    macsim::DisplaySpec d;
    d.bounds = bounds;
    d.scale = scale;
    return macsim::window_server().addDisplay(d);
  }

  // Writes `contents` at a path of the simulated Mac, making its folders.
  std::string Write(const std::string& macPath, const std::string& contents) {
    const auto real = macsim::world().path(macPath);
    std::filesystem::create_directories(real.parent_path());
    std::ofstream(real, std::ios::binary) << contents;
    return macPath;
  }

  std::filesystem::path root_;
};

// Width and height of a JPEG, read back through ImageIO.
inline std::pair<size_t, size_t> JpegSize(const std::vector<uint8_t>& jpeg) {
  auto data = macsim::CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, jpeg.data(), static_cast<CFIndex>(jpeg.size())));
  auto source = macsim::CFRef<CGImageSourceRef>::adopt(CGImageSourceCreateWithData(data.get(), nullptr));
  if (!source) return {0, 0};
  auto image = macsim::CFRef<CGImageRef>::adopt(CGImageSourceCreateThumbnailAtIndex(source.get(), 0, nullptr));
  return image ? std::pair{CGImageGetWidth(image.get()), CGImageGetHeight(image.get())} : std::pair<size_t, size_t>{0, 0};
}

}  // namespace deskanchor_test
