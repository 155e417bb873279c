// Keeps the calling addon mapped for the rest of the process.
//
// Node unloads an addon's file when the last environment that loaded it ends (a Worker that was
// the only one to require it). The simulated platform's queues, timers and run loops outlive any
// environment, and may still hold a block, a handler or a finaliser whose code lives in the addon:
// running or destroying it after the unload jumps into unmapped memory. Addons call this once when
// they are loaded (AddEnvironmentCleanupOnce and SetExportedFunctions do), so their code stays for
// as long as the process.
#pragma once

namespace node_support {

// True when the module is held; idempotent and thread-safe.
bool KeepModuleResident();

}  // namespace node_support
