// Last-resort reporters installed when the addon is loaded: one for framework exceptions nobody
// caught, one for the fatal signals. Only the addon carries them (not the engine library), so native
// test programs keep their own handling.
//
// The signal handler runs at any point of any thread, so it uses only async-signal-safe calls
// (write, backtrace_symbols_fd, sigaction, raise); backtrace is called once at install so that its
// library is loaded before a crash needs it. The host's own handlers stay in charge of what they
// handle: Node turns a WebAssembly out-of-bounds access into a RangeError through its SIGSEGV
// handler, so each signal is first offered to the handler that was installed before; only a signal
// that handler leaves unresolved is reported, after which the default action ends the process.
#include <execinfo.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "glassline_state.h"
#include "macsim/exception.h"

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGILL};
constexpr int kMaxFrames = 32;

struct sigaction g_previous[NSIG];

void write_text(const char* text, size_t length) {
  while (length > 0) {
    const ssize_t written = write(STDOUT_FILENO, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

void write_text(const char* text) { write_text(text, strlen(text)); }

void write_number(int value) {
  char digits[16];
  size_t n = 0;
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0 && n < sizeof digits - 1);
  if (value < 0) digits[n++] = '-';
  char text[16];
  for (size_t i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
  write_text(text, n);
}

// Where the interrupted thread will resume; a handler that resolved the fault moves it.
uintptr_t resume_address(void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

// Runs the handler installed before ours; true when it resolved the signal (the thread resumes
// somewhere else, as after Node's WebAssembly bounds check).
bool offer_to_previous(int signo, siginfo_t* info, void* context) {
  const struct sigaction& previous = g_previous[signo];
  if (previous.sa_flags & SA_SIGINFO) {
    if (!previous.sa_sigaction) return false;
  } else if (previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN || !previous.sa_handler) {
    return false;
  }
  const uintptr_t before = resume_address(context);
  if (previous.sa_flags & SA_SIGINFO)
    previous.sa_sigaction(signo, info, context);
  else
    previous.sa_handler(signo);
  return before != 0 && resume_address(context) != before;
}

void HandleSignal(int signo, siginfo_t* info, void* context) {
  if (offer_to_previous(signo, info, context)) return;
  global_shutdown_flag.store(true);
  void* frames[kMaxFrames];
  const int depth = backtrace(frames, kMaxFrames);
  write_text("\xF0\x9F\x9A\xA8 Signal ");
  write_number(signo);
  write_text(", backtrace:\n");
  backtrace_symbols_fd(frames, depth, STDOUT_FILENO);
  // The default action ends the process: at once for a raised signal, or when the faulting
  // instruction runs again after this handler returns.
  struct sigaction fallback;
  memset(&fallback, 0, sizeof fallback);
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signo, &fallback, nullptr);
  raise(signo);
}

void HandleUncaughtNSException(const macsim::NSException& exception) {
  printf("\xF0\x9F\x9A\xA8 Uncaught NSException: %s\n", exception.reason().c_str());
  for (const auto& line : exception.callStackSymbols()) printf("    %s\n", line.c_str());
  fflush(stdout);
}

// Before the rest of the addon's load-time state is built.
__attribute__((constructor(101))) void InstallCrashHandlers() {
  NSSetUncaughtExceptionHandler(HandleUncaughtNSException);
  void* warm[1];
  backtrace(warm, 1);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = HandleSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signo : kFatalSignals) sigaction(signo, &action, &g_previous[signo]);
}

}  // namespace
