#include <chrono>
#include <vector>

#include "dispatch_object.h"
#include "macsim/fatal.h"
#include "macsim/runloop.h"

namespace macsim::dispatch_detail {
namespace {
// Innermost last; queues are not retained here, the running block keeps its queue alive.
thread_local std::vector<dispatch_queue_t> t_running;
}  // namespace

CurrentQueueScope::CurrentQueueScope(dispatch_queue_t queue) { t_running.push_back(queue); }
CurrentQueueScope::~CurrentQueueScope() { t_running.pop_back(); }

bool running_on(dispatch_queue_t queue) {
  for (dispatch_queue_t q : t_running)
    if (q == queue) return true;
  return false;
}

uint64_t now_ns() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

}  // namespace macsim::dispatch_detail

namespace macsim {

dispatch_queue_t current_queue() {
  if (!dispatch_detail::t_running.empty()) return dispatch_detail::t_running.back();
  return is_main_thread() ? dispatch_detail::main_queue() : nullptr;
}

}  // namespace macsim

void dispatch_object_s::release() {
  if (immortal) return;
  const long before = refs.fetch_sub(1, std::memory_order_acq_rel);
  if (before == 1) {
    delete this;
  } else if (before <= 0) {
    macsim::fatal("dispatch_release: over-released object");
  }
}

void dispatch_queue_s::submit(std::function<void()> work) {
  retain();
  enqueue([this, work = std::move(work)] {
    {
      macsim::dispatch_detail::CurrentQueueScope scope(this);
      work();
    }
    release();
  });
}
