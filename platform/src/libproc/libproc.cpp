// proc_pidinfo and proc_name over the simulated processes, then the machine's /proc.
#include "macsim/libproc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include "macsim/faults.h"
#include "macsim/world.h"

namespace macsim {

struct Processes::State {
  mutable std::mutex mutex;
  std::map<pid_t, SimulatedProcess> byPid;
};

Processes::Processes() : state_(new State) {}

Processes& processes() {
  // Leaked: lookups may run on other threads while the process exits.
  static Processes* instance = [] {
    auto* created = new Processes;
    world().addResetHook("processes", [created] { created->reset(); });
    return created;
  }();
  return *instance;
}

void Processes::add(const SimulatedProcess& process) {
  std::lock_guard lock(state_->mutex);
  state_->byPid[process.pid] = process;
}

void Processes::remove(pid_t pid) {
  std::lock_guard lock(state_->mutex);
  state_->byPid.erase(pid);
}

std::optional<SimulatedProcess> Processes::find(pid_t pid) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->byPid.find(pid);
  if (it == state_->byPid.end()) return std::nullopt;
  return it->second;
}

void Processes::reset() {
  std::lock_guard lock(state_->mutex);
  state_->byPid.clear();
}

}  // namespace macsim

namespace {

// A real process of this machine from /proc/<pid>/stat: "pid (comm) state ppid ...". The command
// name may itself hold spaces and parentheses, so it ends at the last ')'.
std::optional<macsim::SimulatedProcess> realProcess(int pid) {
  if (pid <= 0) return std::nullopt;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!stat || !std::getline(stat, line)) return std::nullopt;
  const size_t open = line.find('(');
  const size_t close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  std::istringstream rest(line.substr(close + 1));
  char state = 0;
  long parent = 0;
  if (!(rest >> state >> parent)) return std::nullopt;
  return macsim::SimulatedProcess{pid, line.substr(open + 1, close - open - 1), static_cast<pid_t>(parent)};
}

std::optional<macsim::SimulatedProcess> lookUp(int pid) {
  if (auto simulated = macsim::processes().find(pid)) return simulated;
  return realProcess(pid);
}

}  // namespace

int proc_pidinfo(int pid, int flavor, uint64_t, void* buffer, int buffersize) {
  if (auto fault = macsim::fault_point("proc_pidinfo"); fault.is_status() || fault.is_null()) {
    errno = fault.is_status() ? fault.status() : ESRCH;
    return 0;
  }
  if (flavor != PROC_PIDTBSDINFO) {
    errno = EINVAL;
    return 0;
  }
  if (!buffer || buffersize < static_cast<int>(sizeof(proc_bsdinfo))) {
    errno = ENOMEM;
    return 0;
  }
  auto process = lookUp(pid);
  if (!process) {
    errno = ESRCH;
    return 0;
  }
  proc_bsdinfo info{};
  info.pbi_pid = static_cast<uint32_t>(process->pid);
  info.pbi_ppid = static_cast<uint32_t>(process->parent);
  std::strncpy(info.pbi_comm, process->name.c_str(), sizeof(info.pbi_comm) - 1);
  std::strncpy(info.pbi_name, process->name.c_str(), sizeof(info.pbi_name) - 1);
  std::memcpy(buffer, &info, sizeof(info));
  return static_cast<int>(sizeof(info));
}

int proc_name(int pid, void* buffer, uint32_t buffersize) {
  if (auto fault = macsim::fault_point("proc_name"); fault.is_status() || fault.is_null()) return 0;
  if (!buffer || buffersize == 0) return 0;
  auto process = lookUp(pid);
  if (!process) return 0;
  // The platform keeps at most 2 * MAXCOMLEN bytes of a name.
  const size_t length = std::min<size_t>({process->name.size(), buffersize - 1, 2 * MAXCOMLEN});
  std::memcpy(buffer, process->name.data(), length);
  static_cast<char*>(buffer)[length] = '\0';
  return static_cast<int>(length);
}
