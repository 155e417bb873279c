// The framework exception (NSException) as a C++ exception. Facades throw it where the platform
// raises; system code that the platform expects to catch framework exceptions catches it.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "macsim/export.h"

inline constexpr const char* NSInvalidArgumentException = "NSInvalidArgumentException";
inline constexpr const char* NSInternalInconsistencyException = "NSInternalInconsistencyException";
inline constexpr const char* NSRangeException = "NSRangeException";
inline constexpr const char* NSGenericException = "NSGenericException";

namespace macsim {

class MACSIM_API NSException : public std::exception {
 public:
  // Records the call stack of the place that raised it.
  NSException(std::string name, std::string reason);
  // With the call stack given, for tests of code that prints it.
  NSException(std::string name, std::string reason, std::vector<std::string> callStackSymbols);

  [[noreturn]] static void raise(std::string name, std::string reason);

  const std::string& name() const { return name_; }
  const std::string& reason() const { return reason_; }
  const std::vector<std::string>& callStackSymbols() const { return callStackSymbols_; }
  const char* what() const noexcept override { return reason_.c_str(); }

 private:
  std::string name_;
  std::string reason_;
  std::vector<std::string> callStackSymbols_;
};

}  // namespace macsim

// The last-resort handler for a framework exception that nobody caught: it runs on the thread that
// raised the exception, and the process then aborts as it would have without it. NULL removes it.
using NSUncaughtExceptionHandler = void(const macsim::NSException& exception);
MACSIM_API void NSSetUncaughtExceptionHandler(NSUncaughtExceptionHandler* handler);
MACSIM_API NSUncaughtExceptionHandler* NSGetUncaughtExceptionHandler();
