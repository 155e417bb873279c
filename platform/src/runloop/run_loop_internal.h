// What dispatch needs from the run loops: the main queue is serviced by the main run loop.
#pragma once

namespace macsim::runloop_detail {

// Wakes the main run loop (and its pump's hook) because a block was queued on the main queue.
void wake_main_run_loop();

}  // namespace macsim::runloop_detail
