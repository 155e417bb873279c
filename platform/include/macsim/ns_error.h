// Foundation's error object (NSError), shared by every framework stand-in that reports errors.
#pragma once

#include <exception>
#include <map>
#include <optional>
#include <string>

#include "macsim/export.h"

namespace macsim {

// Foundation's error object: a domain, a code and user information. Thrown where a framework
// call "throws" and handed back through an out-parameter where the framework uses NSError**.
class MACSIM_API NSError : public std::exception {
 public:
  NSError(std::string domain, long code, std::map<std::string, std::string> userInfo = {});

  const std::string& domain() const { return domain_; }
  long code() const { return code_; }
  const std::map<std::string, std::string>& userInfo() const { return userInfo_; }
  // The NSLocalizedDescriptionKey entry, when present.
  std::optional<std::string> localizedDescription() const;
  // The printed form of the error, as string interpolation of the value gives it.
  std::string description() const;
  const char* what() const noexcept override { return printed_.c_str(); }

 private:
  std::string domain_;
  long code_;
  std::map<std::string, std::string> userInfo_;
  std::string printed_;
};

inline constexpr const char* NSLocalizedDescriptionKey = "NSLocalizedDescription";

}  // namespace macsim
