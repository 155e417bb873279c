// libproc stand-in: process information by process id. Processes of the simulated world answer
// first; any other pid is looked up among the real processes of this machine (/proc), so a real
// child process reports its real parent.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "macsim/export.h"

inline constexpr int PROC_PIDTBSDINFO = 3;
inline constexpr int MAXCOMLEN = 16;
inline constexpr int PROC_PIDPATHINFO_MAXSIZE = 4096;

// The BSD information record, 136 bytes as the platform lays it out.
struct proc_bsdinfo {
  uint32_t pbi_flags;
  uint32_t pbi_status;
  uint32_t pbi_xstatus;
  uint32_t pbi_pid;
  uint32_t pbi_ppid;
  uid_t pbi_uid;
  gid_t pbi_gid;
  uid_t pbi_ruid;
  gid_t pbi_rgid;
  uid_t pbi_svuid;
  gid_t pbi_svgid;
  uint32_t rfu_1;
  char pbi_comm[MAXCOMLEN];
  char pbi_name[2 * MAXCOMLEN];
  uint32_t pbi_nfiles;
  uint32_t pbi_pgid;
  uint32_t pbi_pjobc;
  uint32_t e_tdev;
  uint32_t e_tpgid;
  int32_t pbi_nice;
  uint64_t pbi_start_tvsec;
  uint64_t pbi_start_tvusec;
};
static_assert(sizeof(proc_bsdinfo) == 136, "proc_bsdinfo is 136 bytes on the platform");

extern "C" {
// Bytes written (sizeof(proc_bsdinfo) for PROC_PIDTBSDINFO), or 0 with errno set: ESRCH for no such
// process, EINVAL for another flavour, ENOMEM for a buffer that is too small. Fault point
// "proc_pidinfo" (status: returns 0 with errno set to the status).
MACSIM_API int proc_pidinfo(int pid, int flavor, uint64_t arg, void* buffer, int buffersize);
// Copies the process's name (NUL-terminated, cut to fit) and returns its length, or 0 when there
// is no such process. Fault point "proc_name".
MACSIM_API int proc_name(int pid, void* buffer, uint32_t buffersize);
}

namespace macsim {

struct SimulatedProcess {
  pid_t pid = 0;
  std::string name;
  pid_t parent = 1;
};

// The simulated processes (applications, audio clients ...) that libproc reports ahead of the
// machine's real ones. Thread-safe; emptied by World::reset.
class MACSIM_API Processes {
 public:
  // Adds or replaces.
  void add(const SimulatedProcess& process);
  void remove(pid_t pid);
  std::optional<SimulatedProcess> find(pid_t pid) const;
  void reset();

  struct State;

 private:
  friend MACSIM_API Processes& processes();
  Processes();
  State* state_;
};

MACSIM_API Processes& processes();

}  // namespace macsim
