#pragma once
// The native tap layer: a private aggregate device carrying a process tap over what every process
// plays, alone (the system tap) or beside a microphone that is its clock master (the combined
// tap). At most one exists in the process. Every function returns a status: 0, a negative code
// of this layer, or the CoreAudio status of the call that failed, unchanged.
#include <cstdint>

namespace sonalith::system_tap {

inline constexpr int32_t kTapOk = 0;
// The UID would not fit the caller's buffer (or there is no buffer): nothing was left behind.
inline constexpr int32_t kTapUidDoesNotFit = -2;
// A tap is already open; nothing was done.
inline constexpr int32_t kTapAlreadyOpen = -3;
// Combined tap only: no suitable input device, or its UID was unreadable.
inline constexpr int32_t kTapNoMicrophone = -4;

}  // namespace sonalith::system_tap

extern "C" {
int32_t brevvo_tap_supported();
int32_t brevvo_create_system_tap(char* uid_out, int32_t capacity);
// name_hint: NUL-terminated UTF-8 or null; mic_channels_out may be null.
int32_t brevvo_create_combined_tap(const char* name_hint, char* uid_out, int32_t capacity, int32_t* mic_channels_out);
// Destroys whatever is open (the aggregate device before its tap). Returns 0, or the status of the
// first destruction that failed; an object that could not be destroyed stays recorded, so that a
// later call tries again and the tap still reads as open while its device exists. An object that
// CoreAudio no longer knows (kAudioHardwareBadObjectError) is forgotten, and its status returned.
int32_t brevvo_destroy_system_tap();
int32_t brevvo_system_tap_open();
}
