#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <system_error>

#include "speech_asset.h"
#include "voxlet_test_support.h"

namespace voxlet {
namespace {

using macsim::speech_script::AssetMode;
using SpeechAssetTest = testing::ScriptedSpeechTest;

// Waits for a background installation to leave the installing state.
void waitUntilSettled(const Asset& asset) {
  while (!asset.ready() && !asset.failed()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST_F(SpeechAssetTest, InstalledModelIsReadyBeforeStartReturnsAndSaysNothing) {
  auto asset = std::make_shared<Asset>();
  ::testing::internal::CaptureStderr();
  startModel(asset);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(asset->ready());
  EXPECT_EQ(asset->failed(), std::nullopt);
}

TEST_F(SpeechAssetTest, MissingModelDownloadsInTheBackground) {
  macsim::speech_script::setAssetMode(AssetMode::missing);
  macsim::speech_script::holdDownload();
  auto asset = std::make_shared<Asset>();
  ::testing::internal::CaptureStderr();
  startModel(asset);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "voxlet: downloading speech asset\n");
  EXPECT_FALSE(asset->ready());  // held: still installing
  EXPECT_EQ(asset->failed(), std::nullopt);
  macsim::speech_script::releaseDownload();
  waitUntilSettled(*asset);
  EXPECT_TRUE(asset->ready());
  EXPECT_EQ(macsim::speech_script::downloadsStarted(), 1);
}

TEST_F(SpeechAssetTest, FailedInstallationIsStoredNotLogged) {
  struct Case {
    AssetMode mode;
    const char* failure;
  };
  for (Case c : {Case{AssetMode::downloadFails, "The asset download failed"},
                 Case{AssetMode::requestFails, "The asset inventory is unreachable"}}) {
    macsim::speech_script::reset();
    macsim::speech_script::setAssetMode(c.mode);
    auto asset = std::make_shared<Asset>();
    ::testing::internal::CaptureStderr();
    startModel(asset);
    waitUntilSettled(*asset);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "voxlet: downloading speech asset\n");
    EXPECT_FALSE(asset->ready());
    ASSERT_TRUE(asset->failed());
    EXPECT_NE(asset->failed()->find(c.failure), std::string::npos) << *asset->failed();
  }
}

// The installation may run on a background thread, where anything escaping would end the program.
TEST_F(SpeechAssetTest, InstallationFailuresOfAnyKindAreStored) {
  struct Case {
    std::function<void()> install;
    std::string failed;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, "out of memory"},
      {[] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "no thread"); },
       "no thread: Resource temporarily unavailable"},
      {[] { throw 1; }, "installation failed"},
  };
  for (const Case& c : cases) {
    Asset asset;
    runInstallationStep(asset, c.install);
    EXPECT_FALSE(asset.ready());
    EXPECT_EQ(asset.failed(), c.failed);
  }
}

TEST_F(SpeechAssetTest, NothingToInstallCountsAsSuccess) {
  macsim::speech_script::setAssetMode(AssetMode::missingNoRequest);
  auto asset = std::make_shared<Asset>();
  ::testing::internal::CaptureStderr();
  startModel(asset);
  waitUntilSettled(*asset);
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(asset->ready());
}

}  // namespace
}  // namespace voxlet
