#include "macsim/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace macsim {
namespace {

struct LogState {
  std::mutex mutex;
  std::deque<std::string> lines;
  // Decided once: the environment is read on the first line.
  const bool echo = [] {
    const char* value = std::getenv("MACSIM_LOG_STDERR");
    return value && std::strcmp(value, "1") == 0;
  }();
};

LogState& state() {
  static auto* s = new LogState;  // leaked: threads may log during static destruction
  return *s;
}

}  // namespace

void SystemLog::write(std::string line) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (s.echo) std::fprintf(stderr, "%s\n", line.c_str());
  s.lines.push_back(std::move(line));
  if (s.lines.size() > kMaxLines) s.lines.pop_front();
}

std::vector<std::string> SystemLog::lines() const {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return {s.lines.begin(), s.lines.end()};
}

void SystemLog::clear() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.lines.clear();
}

SystemLog& system_log() {
  static SystemLog log;  // stateless façade over the leaked state
  return log;
}

}  // namespace macsim

void NSLogv(const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) return;
  std::string line(static_cast<size_t>(length), '\0');
  std::vsnprintf(line.data(), line.size() + 1, format, args);
  macsim::system_log().write(std::move(line));
}

void NSLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  NSLogv(format, args);
  va_end(args);
}
