#include "macsim/exception.h"

#include <execinfo.h>

#include <cstdlib>

namespace macsim {

namespace {
constexpr int kMaxStackFrames = 64;
}

NSException::NSException(std::string name, std::string reason) : name_(std::move(name)), reason_(std::move(reason)) {
  void* frames[kMaxStackFrames];
  const int depth = backtrace(frames, kMaxStackFrames);
  if (char** symbols = backtrace_symbols(frames, depth)) {
    callStackSymbols_.assign(symbols, symbols + depth);
    std::free(symbols);
  }
}

void NSException::raise(std::string name, std::string reason) { throw NSException(std::move(name), std::move(reason)); }

}  // namespace macsim
