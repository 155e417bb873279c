// One process-wide thread that runs short callbacks at deadlines: dispatch_after and timer sources
// use it to hand work to their queues at the right time.
#pragma once

#include <cstdint>
#include <functional>

namespace macsim::dispatch_detail {

class Scheduler {
 public:
  using Id = uint64_t;

  // Runs `callback` on the scheduler's thread at `deadline_ns` (monotonic); it must be quick.
  Id schedule(uint64_t deadline_ns, std::function<void()> callback);
  // True when the callback was removed before it started; false when it ran or is running.
  bool cancel(Id id);

  struct State;

 private:
  friend Scheduler& scheduler();
  Scheduler();
  State* state_;
};

Scheduler& scheduler();

}  // namespace macsim::dispatch_detail
