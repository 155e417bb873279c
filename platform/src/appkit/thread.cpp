#include <sys/syscall.h>
#include <unistd.h>

#include "macsim/appkit.h"
#include "macsim/runloop.h"

bool NSThread::isMainThread() {
  if (macsim::is_main_thread()) return true;
  // The mark is missing only while nothing drives the main run loop: then the process's first
  // thread is the main thread, as on the platform.
  if (macsim::main_thread_marked()) return false;
  return syscall(SYS_gettid) == getpid();
}
