#include "macsim/ns_error.h"

namespace macsim {
namespace {

// Foundation's printed form: Error Domain=<d> Code=<c> "<description or (null)>" UserInfo={k=v, ...}
std::string printError(const std::string& domain, long code, const std::map<std::string, std::string>& userInfo) {
  auto found = userInfo.find(NSLocalizedDescriptionKey);
  std::string text = "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" +
                     (found == userInfo.end() ? std::string("(null)") : found->second) + "\"";
  if (!userInfo.empty()) {
    text += " UserInfo={";
    bool first = true;
    for (const auto& [key, value] : userInfo) {
      text += (first ? "" : ", ") + key + "=" + value;
      first = false;
    }
    text += "}";
  }
  return text;
}

}  // namespace

NSError::NSError(std::string domain, long code, std::map<std::string, std::string> userInfo)
    : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo)),
      printed_(printError(domain_, code_, userInfo_)) {}

std::optional<std::string> NSError::localizedDescription() const {
  auto found = userInfo_.find(NSLocalizedDescriptionKey);
  if (found == userInfo_.end()) return std::nullopt;
  return found->second;
}

std::string NSError::description() const { return printed_; }

}  // namespace macsim
