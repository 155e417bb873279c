// Static initialisation runs on the process's first thread, before GoogleTest's main.
#include "macsim/runloop.h"

namespace {
const bool g_main_thread_marked = macsim::set_main_thread();
}
