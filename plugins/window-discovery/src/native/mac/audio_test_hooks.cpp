// The audio-process test hooks' engine: the flood thread and the burst.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "audio_processes.h"

namespace panescout {
namespace {

constexpr std::chrono::nanoseconds kFloodInterval{200'000};
// Undelivered events beyond which the flood skips its emissions: enough to keep a JavaScript thread
// busy, few enough that a slow one never piles up an unbounded queue.
constexpr long kFloodMaxEventsInFlight = 256;

std::atomic<bool> g_testFloodRun{false};
std::atomic<bool> g_testFloodStopRequested{false};
// Leaked: a flood thread may still be leaving while the process exits.
std::mutex* const g_floodMutex = new std::mutex;
std::condition_variable* const g_floodEnded = new std::condition_variable;

void Flood(int32_t durationMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(durationMs);
  while (!g_testFloodStopRequested && std::chrono::steady_clock::now() < deadline) {
    if (AudioEventsInFlight::count().load(std::memory_order_relaxed) < kFloodMaxEventsInFlight) EmitAudioProcessChange();
    std::this_thread::sleep_for(kFloodInterval);
  }
  {
    std::lock_guard lock(*g_floodMutex);
    g_testFloodRun = false;
  }
  g_floodEnded->notify_all();
}

}  // namespace

void StartAudioProcessFlood(int32_t durationMs) {
  std::lock_guard lock(*g_floodMutex);
  if (g_testFloodRun) return;
  g_testFloodRun = true;
  g_testFloodStopRequested = false;
  try {
    std::thread(Flood, durationMs).detach();
  } catch (...) {
    // No thread could be started: there is no flood.
    g_testFloodRun = false;
  }
}

void StopAudioProcessFlood() {
  std::unique_lock lock(*g_floodMutex);
  if (!g_testFloodRun) return;
  g_testFloodStopRequested = true;
  g_floodEnded->wait(lock, [] { return !g_testFloodRun; });
}

bool AudioProcessFloodRunning() { return g_testFloodRun; }

void EmitAudioProcessBurst(int32_t count) {
  for (int32_t i = 0; i < count; ++i) EmitAudioProcessChange();
}

}  // namespace panescout
