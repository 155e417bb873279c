#include "macsim/speech.h"
#include "recognizer_engine.h"
#include "speech_script_state.h"
#include "supported_locale.h"

namespace macsim {
namespace {

constexpr const char* kAssetErrorDomain = "SFSpeechAssetErrorDomain";

NSError assetError(long code, const std::string& description) {
  return NSError(kAssetErrorDomain, code, {{NSLocalizedDescriptionKey, description}});
}

bool modulesSupported(const SpeechModules& modules) {
  for (const auto& module : modules)
    if (!module || !speech_locale::supported(module->locale())) return false;
  return true;
}

bool installed(speech_script::AssetMode mode) {
  return mode == speech_script::AssetMode::real && speech_engine::modelFilesPresent();
}

}  // namespace

AssetInventory::Status AssetInventory::status(const SpeechModules& forModules) {
  if (!modulesSupported(forModules)) return Status::unsupported;
  return installed(speech_script::current().assetMode) ? Status::installed : Status::supported;
}

std::shared_ptr<AssetInstallationRequest> AssetInventory::assetInstallationRequest(const SpeechModules& supporting) {
  if (!modulesSupported(supporting)) throw assetError(1, "The locale is not supported");
  auto mode = speech_script::current().assetMode;
  if (mode == speech_script::AssetMode::requestFails) throw assetError(2, "The asset inventory is unreachable");
  if (mode == speech_script::AssetMode::missingNoRequest || installed(mode)) return nullptr;
  return std::make_shared<AssetInstallationRequest>();
}

void AssetInstallationRequest::downloadAndInstall() {
  speech_script::countDownload();
  speech_script::waitForDownloadRelease();
  switch (speech_script::current().assetMode) {
    case speech_script::AssetMode::missing:
      speech_script::markInstalled();
      return;
    case speech_script::AssetMode::downloadFails:
      throw assetError(3, "The asset download failed");
    default:
      if (!speech_engine::modelFilesPresent()) throw assetError(4, "The speech model files are missing");
  }
}

}  // namespace macsim
