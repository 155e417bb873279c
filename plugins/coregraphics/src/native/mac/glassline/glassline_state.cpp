#include "glassline_state.h"

std::atomic<bool> global_shutdown_flag{false};
std::atomic<bool> env_torn_down{false};
// Leaked on purpose: capture queues may still stop sessions while the process exits.
std::mutex& stream_count_mutex = *new std::mutex;
uint32_t pickerStreamCount = 0;
