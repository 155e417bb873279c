// Grand Central Dispatch over std::thread, with the platform's names.
//
// - Serial queues: one thread each, started on first use and named after the label; blocks run in
//   submission order. A queue stays alive while work is queued on it, whatever its owner releases.
// - Global queues: one small shared pool of threads serves every quality-of-service class.
// - The main queue has no thread: its blocks run on the main thread when the main run loop runs in
//   a common mode, or when someone drains it (macsim::MainQueue, the host addon, a test).
// - dispatch_sync onto a serial queue runs the block on the calling thread once everything queued
//   before it has run, while the queue's thread waits, as the platform does. A dispatch_sync that
//   can only deadlock (onto the queue the caller is running on, or onto the main queue from the main
//   thread) aborts with a message instead of hanging.
// - Timer sources are created suspended; dispatch_resume starts them. Cancelling stops later
//   firings; a handler already running finishes, and then the cancel handler runs on the queue.
// - Objects are reference counted: create returns +1, dispatch_release drops it. The main and global
//   queues are immortal.
#pragma once

#include <cstdint>
#include <functional>

#include "macsim/export.h"

struct dispatch_queue_s;
struct dispatch_source_s;
struct dispatch_semaphore_s;
struct dispatch_queue_attr_s;
struct dispatch_source_type_s;

using dispatch_queue_t = dispatch_queue_s*;
using dispatch_source_t = dispatch_source_s*;
using dispatch_semaphore_t = dispatch_semaphore_s*;
using dispatch_queue_attr_t = const dispatch_queue_attr_s*;
using dispatch_source_type_t = const dispatch_source_type_s*;
using dispatch_block_t = std::function<void()>;
using dispatch_function_t = void (*)(void*);
using dispatch_time_t = uint64_t;  // nanoseconds on the monotonic clock; two special values below

inline constexpr dispatch_time_t DISPATCH_TIME_NOW = 0;
inline constexpr dispatch_time_t DISPATCH_TIME_FOREVER = ~0ull;
inline constexpr uint64_t NSEC_PER_SEC = 1000000000ull;
inline constexpr uint64_t NSEC_PER_MSEC = 1000000ull;
inline constexpr uint64_t NSEC_PER_USEC = 1000ull;
inline constexpr uint64_t USEC_PER_SEC = 1000000ull;

// Serial is the only kind of private queue offered.
inline constexpr dispatch_queue_attr_t DISPATCH_QUEUE_SERIAL = nullptr;
// dispatch_queue_get_label of the queue the caller is running on.
inline constexpr dispatch_queue_t DISPATCH_CURRENT_QUEUE_LABEL = nullptr;

// Quality-of-service classes (the platform's values) and the older priorities.
enum : long {
  QOS_CLASS_USER_INTERACTIVE = 0x21,
  QOS_CLASS_USER_INITIATED = 0x19,
  QOS_CLASS_DEFAULT = 0x15,
  QOS_CLASS_UTILITY = 0x11,
  QOS_CLASS_BACKGROUND = 0x09,
  DISPATCH_QUEUE_PRIORITY_HIGH = 2,
  DISPATCH_QUEUE_PRIORITY_DEFAULT = 0,
  DISPATCH_QUEUE_PRIORITY_LOW = -2,
  DISPATCH_QUEUE_PRIORITY_BACKGROUND = -32768,
};

MACSIM_API extern const dispatch_source_type_s dispatch_source_type_timer;
#define DISPATCH_SOURCE_TYPE_TIMER (&dispatch_source_type_timer)

// ---- objects ----
MACSIM_API void dispatch_retain(dispatch_queue_t object);
MACSIM_API void dispatch_retain(dispatch_source_t object);
MACSIM_API void dispatch_retain(dispatch_semaphore_t object);
MACSIM_API void dispatch_release(dispatch_queue_t object);
MACSIM_API void dispatch_release(dispatch_source_t object);
MACSIM_API void dispatch_release(dispatch_semaphore_t object);

// ---- time ----
// `when` plus `delta` nanoseconds; DISPATCH_TIME_NOW stands for the current time.
MACSIM_API dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta);

// ---- queues ----
MACSIM_API dispatch_queue_t dispatch_queue_create(const char* label, dispatch_queue_attr_t attr);
MACSIM_API const char* dispatch_queue_get_label(dispatch_queue_t queue);
MACSIM_API dispatch_queue_t dispatch_get_main_queue();
MACSIM_API dispatch_queue_t dispatch_get_global_queue(long identifier, unsigned long flags);

MACSIM_API void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);
MACSIM_API void dispatch_async_f(dispatch_queue_t queue, void* context, dispatch_function_t work);
MACSIM_API void dispatch_sync(dispatch_queue_t queue, const dispatch_block_t& block);
MACSIM_API void dispatch_sync_f(dispatch_queue_t queue, void* context, dispatch_function_t work);
MACSIM_API void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block);
MACSIM_API void dispatch_after_f(dispatch_time_t when, dispatch_queue_t queue, void* context, dispatch_function_t work);

// Aborts unless the caller runs on `queue` (the main thread counts as running on the main queue).
MACSIM_API void dispatch_assert_queue(dispatch_queue_t queue);
MACSIM_API void dispatch_assert_queue_not(dispatch_queue_t queue);

// ---- sources (timers only) ----
MACSIM_API dispatch_source_t dispatch_source_create(dispatch_source_type_t type, uintptr_t handle, unsigned long mask,
                                                    dispatch_queue_t queue);
// First firing at `start`, then every `interval` ns (DISPATCH_TIME_FOREVER: once). Leeway is
// accepted and ignored: firings are as prompt as the scheduler allows.
MACSIM_API void dispatch_source_set_timer(dispatch_source_t source, dispatch_time_t start, uint64_t interval,
                                          uint64_t leeway);
MACSIM_API void dispatch_source_set_event_handler(dispatch_source_t source, dispatch_block_t handler);
MACSIM_API void dispatch_source_set_cancel_handler(dispatch_source_t source, dispatch_block_t handler);
MACSIM_API void dispatch_resume(dispatch_source_t source);
MACSIM_API void dispatch_suspend(dispatch_source_t source);
MACSIM_API void dispatch_source_cancel(dispatch_source_t source);
MACSIM_API long dispatch_source_testcancel(dispatch_source_t source);

// ---- semaphores ----
MACSIM_API dispatch_semaphore_t dispatch_semaphore_create(long value);  // NULL for a negative value
// 0 once the semaphore was taken, nonzero when `timeout` passed first.
MACSIM_API long dispatch_semaphore_wait(dispatch_semaphore_t semaphore, dispatch_time_t timeout);
// Nonzero when a waiter was woken.
MACSIM_API long dispatch_semaphore_signal(dispatch_semaphore_t semaphore);

namespace macsim {

// The queue whose block the calling thread is running (innermost, for nested dispatch_sync), the
// main queue on the main thread outside any block, otherwise NULL.
MACSIM_API dispatch_queue_t current_queue();

// The main queue's side of the pump. Drain runs, on the main thread, the blocks queued before the
// call (blocks they queue wait for the next drain); returns how many ran. Called off the main thread
// it aborts.
class MACSIM_API MainQueue {
 public:
  static int drain();
  static bool empty();
};

}  // namespace macsim
