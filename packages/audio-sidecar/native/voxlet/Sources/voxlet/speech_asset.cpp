#include "speech_asset.h"

#include <thread>

#include "macsim/speech.h"
#include "failure_description.h"
#include "process_values.h"
#include "transcription.h"

namespace voxlet {
namespace {

constexpr const char* kUndescribedInstallationFailure = "installation failed";

macsim::SpeechModules transcriberModule() { return {makeTranscriber()}; }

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

void installAndPrepare() {
  installAsset();
  // Before `ready` is set, so that no request is read while the model is still loading.
  prepareTranscription();
}

void runInstallationStep(Asset& asset, const std::function<void()>& install) {
  try {
    install();
    asset.set(true, std::nullopt);
  } catch (...) {
    // Often on a thread of its own in the background: nothing may escape it.
    asset.set(false, describeCurrentFailure(kUndescribedInstallationFailure));
  }
}

void startModel(const std::shared_ptr<Asset>& asset) {
  if (assetInstalled()) {
    runInstallationStep(*asset);
    return;
  }
  logMessage("downloading speech asset");
  try {
    std::thread([asset] { runInstallationStep(*asset); }).detach();
  } catch (const std::exception& error) {
    // No thread for the download: every request hears why, as from a failed installation.
    asset->set(false, error.what());
  }
}

}  // namespace voxlet
