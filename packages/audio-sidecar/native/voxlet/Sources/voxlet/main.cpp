// voxlet: on-device speech-to-text for the host, as a child process.
#include <csignal>

#include "main_routine.h"
#include "process_values.h"

int main(int argc, char** argv) {
  // A host that closes our output must not end us by a signal: a failed write is ignored instead,
  // and the program ends with its input as usual.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    voxlet::leaveProcess(voxlet::runMainRoutine(std::move(args)));
  } catch (...) {
    voxlet::leaveWithInternalFailure();
  }
}
