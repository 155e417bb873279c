#include <gtest/gtest.h>

#include <future>

#include "macsim/speech.h"

namespace macsim {
namespace {

using speech_script::AssetMode;

SpeechModules modules(const char* locale = "en-US") {
  return {std::make_shared<SpeechTranscriber>(Locale(locale), TranscriptionOptions{}, ReportingOptions{},
                                              AttributeOptions{})};
}

class AssetInventoryTest : public ::testing::Test {
 protected:
  void SetUp() override { speech_script::reset(); }
  void TearDown() override { speech_script::reset(); }
};

TEST_F(AssetInventoryTest, ModesGiveStatusRequestAndDownloadOutcome) {
  enum class Request { none, some, throws };
  struct Case {
    AssetMode mode;
    AssetInventory::Status status;
    Request request;
    bool downloadThrows;
    AssetInventory::Status statusAfter;
  };
  using S = AssetInventory::Status;
  for (Case c : {Case{AssetMode::real, S::installed, Request::none, false, S::installed},
                 Case{AssetMode::missing, S::supported, Request::some, false, S::installed},
                 Case{AssetMode::downloadFails, S::supported, Request::some, true, S::supported},
                 Case{AssetMode::requestFails, S::supported, Request::throws, false, S::supported},
                 Case{AssetMode::missingNoRequest, S::supported, Request::none, false, S::supported}}) {
    speech_script::reset();
    speech_script::setAssetMode(c.mode);
    SCOPED_TRACE(static_cast<int>(c.mode));
    EXPECT_EQ(AssetInventory::status(modules()), c.status);
    if (c.request == Request::throws) {
      EXPECT_THROW(AssetInventory::assetInstallationRequest(modules()), NSError);
      continue;
    }
    auto request = AssetInventory::assetInstallationRequest(modules());
    EXPECT_EQ(request != nullptr, c.request == Request::some);
    if (request) {
      if (c.downloadThrows) EXPECT_THROW(request->downloadAndInstall(), NSError);
      else request->downloadAndInstall();
      EXPECT_EQ(speech_script::downloadsStarted(), 1);
    }
    EXPECT_EQ(AssetInventory::status(modules()), c.statusAfter);
  }
}

TEST_F(AssetInventoryTest, HeldDownloadWaitsForRelease) {
  speech_script::setAssetMode(AssetMode::missing);
  speech_script::holdDownload();
  auto request = AssetInventory::assetInstallationRequest(modules());
  ASSERT_NE(request, nullptr);
  auto download = std::async(std::launch::async, [&] { request->downloadAndInstall(); });
  EXPECT_EQ(download.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_EQ(AssetInventory::status(modules()), AssetInventory::Status::supported);
  speech_script::releaseDownload();
  download.get();
  EXPECT_EQ(AssetInventory::status(modules()), AssetInventory::Status::installed);
}

TEST_F(AssetInventoryTest, UnsupportedLocale) {
  EXPECT_EQ(AssetInventory::status(modules("fr-FR")), AssetInventory::Status::unsupported);
  EXPECT_THROW(AssetInventory::assetInstallationRequest(modules("fr-FR")), NSError);
}

TEST_F(AssetInventoryTest, TranscriberAvailability) {
  EXPECT_TRUE(SpeechTranscriber::isAvailable());
  speech_script::setTranscriberAvailable(false);
  EXPECT_FALSE(SpeechTranscriber::isAvailable());
}

}  // namespace
}  // namespace macsim
