#include "macsim/exception.h"

#include <execinfo.h>

#include <atomic>
#include <cstdlib>
#include <exception>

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

NSException::NSException(std::string name, std::string reason, std::vector<std::string> callStackSymbols)
    : name_(std::move(name)), reason_(std::move(reason)), callStackSymbols_(std::move(callStackSymbols)) {}

void NSException::raise(std::string name, std::string reason) { throw NSException(std::move(name), std::move(reason)); }

}  // namespace macsim

namespace {

std::atomic<NSUncaughtExceptionHandler*> g_uncaughtHandler{nullptr};
std::terminate_handler g_previousTerminate = nullptr;

// An exception that leaves a thread ends in std::terminate, as an uncaught framework exception
// ends in the runtime's terminate: the handler sees a framework exception first.
[[noreturn]] void terminate_with_uncaught_handler() {
  if (auto current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const macsim::NSException& exception) {
      if (auto* handler = g_uncaughtHandler.load()) handler(exception);
    } catch (...) {
    }
  }
  if (g_previousTerminate) g_previousTerminate();
  std::abort();
}

}  // namespace

void NSSetUncaughtExceptionHandler(NSUncaughtExceptionHandler* handler) {
  static const bool installed = [] {
    g_previousTerminate = std::set_terminate(terminate_with_uncaught_handler);
    return true;
  }();
  (void)installed;
  g_uncaughtHandler = handler;
}

NSUncaughtExceptionHandler* NSGetUncaughtExceptionHandler() { return g_uncaughtHandler; }
