#include "speech_asset.h"

#include <thread>

#include "macsim/speech.h"
#include "process_values.h"

namespace voxlet {
namespace {

macsim::SpeechModules transcriberModule() {
  return {std::make_shared<macsim::SpeechTranscriber>(processValues().locale, macsim::TranscriptionOptions{},
                                                      macsim::ReportingOptions{}, macsim::AttributeOptions{})};
}

}  // namespace

bool Asset::ready() const {
  std::lock_guard lock(mutex_);
  return ready_;
}

std::optional<std::string> Asset::failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

void Asset::set(bool ready, std::optional<std::string> failed) {
  std::lock_guard lock(mutex_);
  ready_ = ready;
  failed_ = std::move(failed);
}

bool assetInstalled() {
  return macsim::AssetInventory::status(transcriberModule()) == macsim::AssetInventory::Status::installed;
}

void installAsset() {
  if (auto request = macsim::AssetInventory::assetInstallationRequest(transcriberModule())) request->downloadAndInstall();
}

void runInstallationStep(Asset& asset) {
  try {
    installAsset();
    asset.set(true, std::nullopt);
  } catch (const macsim::NSError& error) {
    asset.set(false, error.description());
  }
}

void startModel(const std::shared_ptr<Asset>& asset) {
  if (assetInstalled()) {
    runInstallationStep(*asset);
    return;
  }
  logMessage("downloading speech asset");
  std::thread([asset] { runInstallationStep(*asset); }).detach();
}

}  // namespace voxlet
