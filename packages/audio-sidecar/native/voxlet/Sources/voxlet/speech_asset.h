// The speech model for the program's locale: whether it is installed, its installation, and the
// state the serve loop consults before each request.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace voxlet {

class Asset {
 public:
  bool ready() const;
  std::optional<std::string> failed() const;
  void set(bool ready, std::optional<std::string> failed);

 private:
  mutable std::mutex mutex_;
  bool ready_ = false;
  std::optional<std::string> failed_;
};

bool assetInstalled();
// Throws macsim::NSError when the request or the download fails.
void installAsset();

// installAsset(), then the analyzer's model loaded ahead of the first request.
void installAndPrepare();

// Installs the model and records the outcome in `asset`: a failure of any kind is stored with
// its printed description, never thrown.
void runInstallationStep(Asset& asset, const std::function<void()>& install = installAndPrepare);

// Installed: the installation step runs before returning. Missing: "downloading speech asset" is
// logged and the step runs on a detached thread that shares ownership of `asset`.
void startModel(const std::shared_ptr<Asset>& asset);

}  // namespace voxlet
