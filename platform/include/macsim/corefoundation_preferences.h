// CoreFoundation preferences: the simulated user's preference domains, held by the world.
#pragma once

#include "macsim/corefoundation.h"

MACSIM_API extern const CFStringRef kCFPreferencesAnyApplication;  // the global domain
MACSIM_API extern const CFStringRef kCFPreferencesCurrentApplication;

// The value of `key` in the application's domain (+1), or NULL. Fault point
// "CFPreferencesCopyAppValue".
MACSIM_API CFTypeRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID);
// Reloads the domain from what other processes wrote; true on success. Fault point
// "CFPreferencesAppSynchronize" (status fault: false).
MACSIM_API Boolean CFPreferencesAppSynchronize(CFStringRef applicationID);

namespace macsim {
// What another process (the system settings) writes; an empty value removes the key. Seen by
// CFPreferencesCopyAppValue once CFPreferencesAppSynchronize has run.
MACSIM_API void set_preference(const std::string& applicationID, const std::string& key, CFRef<CFTypeRef> value);
}  // namespace macsim
