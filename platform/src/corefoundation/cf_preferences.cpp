// Preference domains of the simulated user. Other processes' writes (set_preference) become
// visible to CFPreferencesCopyAppValue when the domain is synchronised, as with the real daemon.
#include <map>
#include <mutex>

#include "macsim/corefoundation_preferences.h"
#include "macsim/faults.h"
#include "macsim/world.h"

const CFStringRef kCFPreferencesAnyApplication = CFSTR("kCFPreferencesAnyApplication");
const CFStringRef kCFPreferencesCurrentApplication = CFSTR("kCFPreferencesCurrentApplication");

namespace {

using Domain = std::map<std::string, macsim::CFRef<CFTypeRef>>;

struct Preferences {
  std::mutex mutex;
  std::map<std::string, Domain> written;  // what other processes wrote
  std::map<std::string, Domain> loaded;   // what this process read at its last synchronisation
};

Preferences& preferences() {
  static auto* p = new Preferences;
  return *p;
}

const bool g_reset_registered = macsim::world().addResetHook("preferences", [] {
  std::map<std::string, Domain> written, loaded;  // released outside the lock
  std::lock_guard lock(preferences().mutex);
  written.swap(preferences().written);
  loaded.swap(preferences().loaded);
});

}  // namespace

CFTypeRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID) {
  if (macsim::fault_point("CFPreferencesCopyAppValue").is_null() || !key || !applicationID) return nullptr;
  std::lock_guard lock(preferences().mutex);
  const auto& domains = preferences().loaded;
  auto domain = domains.find(macsim::cf_string(applicationID));
  if (domain == domains.end()) return nullptr;
  auto value = domain->second.find(macsim::cf_string(key));
  return value == domain->second.end() ? nullptr : CFRetain(value->second.get());
}

Boolean CFPreferencesAppSynchronize(CFStringRef applicationID) {
  const auto fault = macsim::fault_point("CFPreferencesAppSynchronize");
  if (fault.is_null() || fault.is_status() || !applicationID) return false;
  const std::string id = macsim::cf_string(applicationID);
  Domain stale;
  std::lock_guard lock(preferences().mutex);
  auto& p = preferences();
  stale.swap(p.loaded[id]);
  p.loaded[id] = p.written[id];
  return true;
}

namespace macsim {

void set_preference(const std::string& applicationID, const std::string& key, CFRef<CFTypeRef> value) {
  CFRef<CFTypeRef> replaced;
  std::lock_guard lock(preferences().mutex);
  auto& domain = preferences().written[applicationID];
  if (!value) {
    auto it = domain.find(key);
    if (it != domain.end()) {
      replaced = std::move(it->second);
      domain.erase(it);
    }
    return;
  }
  replaced = std::exchange(domain[key], std::move(value));
}

}  // namespace macsim
