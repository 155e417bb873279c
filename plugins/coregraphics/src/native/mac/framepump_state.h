// Process-wide state of framepump: the two flags that decide whether anything may still be queued
// to JavaScript, and the diagnostic-line function with its COREGRAPHICS_DEBUG switch.
#pragma once

#include <atomic>
#include <cstdio>

// While true, onError and onStatus of every stream are not queued; frames, onStart and onStop are.
extern std::atomic<bool> global_shutdown_flag;
// Set by an environment cleanup hook and never cleared: afterwards nothing is queued to JavaScript
// and no thread-safe function is released.
extern std::atomic<bool> env_torn_down;

// Whether COREGRAPHICS_DEBUG's value turns diagnostic lines on: a first character of '1', 'Y' or
// 'y', or the whole value "true", "yes" or "on" in any letter case.
bool debug_value_enables(const char* value);

// Writes one diagnostic line (a line break is added) when COREGRAPHICS_DEBUG, read once on the
// first call from whichever thread makes it, turns lines on.
void CG_DEBUG_FPRINTF(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
