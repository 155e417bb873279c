// Process-wide state of glassline, shared by every capture session and stream object of the process
// and by every JavaScript environment that loads the addon.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "buffer_pool.h"

// While true, every session suppresses its onStart, onFrame and onStop calls. Set and cleared by
// setGlobalShutdownFlag; set (never cleared) by every stream destructor and by the fatal-signal hook.
extern std::atomic<bool> global_shutdown_flag;
// Set by the environment cleanup hook and never cleared. What it stands for is kept per
// environment: a callback handle is closed once its own environment has ended, and nothing is
// queued on or released through a closed handle, while streams of other environments go on.
extern std::atomic<bool> env_torn_down;
// Guards the hand-over of callback handles between stream objects and sessions, and pickerStreamCount.
extern std::mutex& stream_count_mutex;
// Feeds the shared content-sharing picker's limits; only a session's stop step lowers it.
extern uint32_t pickerStreamCount;

// The frame buffer pool every capture addon carries; nothing here draws from it, sessions report
// its statistics when they end.
using BufferPool = CoreGraphicsBufferPool;
