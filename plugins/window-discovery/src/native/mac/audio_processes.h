// Audio-process watching: which other processes run audio now, and which of them record, read from
// CoreAudio's process objects. A watch listens to the process list, each process's running state,
// the default input device and that device's running-somewhere state, and sends a full rescan as
// one "audio-processes" event per change. Every function here may run on any thread.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "event_channel.h"

namespace panescout {

struct AudioProcessInfo {
  pid_t pid = 0;
  std::string name;
  bool capturing = false;
};

// Counts the events that exist (queued or being delivered), so the flood hook can keep its backlog
// bounded.
class AudioEventsInFlight {
 public:
  AudioEventsInFlight() { count().fetch_add(1, std::memory_order_relaxed); }
  AudioEventsInFlight(const AudioEventsInFlight&) : AudioEventsInFlight() {}
  AudioEventsInFlight& operator=(const AudioEventsInFlight&) = default;
  ~AudioEventsInFlight() { count().fetch_sub(1, std::memory_order_relaxed); }
  static std::atomic<long>& count();
};

struct AudioProcessEvent {
  std::vector<AudioProcessInfo> processes;  // in the order of the system's process list
  AudioEventsInFlight inFlight;
};

// The scan: every process object other than this process's that runs audio, in list order; a child
// of this process never counts as capturing.
std::vector<AudioProcessInfo> GetExternalRunningAudioPIDsImpl();

// Sends one rescan when a watch is running; nothing otherwise. Emissions never overlap.
void EmitAudioProcessChange();

// Starts a watch sending to `channel` (which may be null: the watch then sends nothing), after
// ending a running one. No event is sent at the start.
void WatchAudioProcessesImpl(EventChannelPtr<AudioProcessEvent> channel);
// Ends the watch, removes every listener and closes the channel. Nothing happens without a watch.
void StopWatchingAudioProcessesImpl();
// Runs `action` with the watch's channel (or null) under the emission lock.
template <class Action>
void WithAudioProcessChannel(Action action);

// Test hooks.
// A thread that emits every 200 microseconds until `durationMs` has passed; a second flood while one
// runs changes nothing. It skips emissions while too many of the module's events are undelivered.
void StartAudioProcessFlood(int32_t durationMs);
// Ends a running flood and waits for its thread: the environment's end leaves none running.
void StopAudioProcessFlood();
bool AudioProcessFloodRunning();
// `count` emissions one after the other on the calling thread.
void EmitAudioProcessBurst(int32_t count);

// State, for tests.
size_t AudioProcessListenerCount();
bool AudioProcessWatchActive();
uint32_t WatchedInputDevice();

// Implementation of WithAudioProcessChannel.
void WithAudioProcessChannelImpl(void (*action)(EventChannel<AudioProcessEvent>*, void*), void* context);
template <class Action>
void WithAudioProcessChannel(Action action) {
  WithAudioProcessChannelImpl(
      [](EventChannel<AudioProcessEvent>* channel, void* context) { (*static_cast<Action*>(context))(channel); },
      &action);
}

}  // namespace panescout
