#include "system_tap/tap_descriptions.h"

#include <cstring>

#ifndef SONALITH_APP_UID_PREFIX
#error "SONALITH_APP_UID_PREFIX (the application's reverse-DNS prefix, ending with a dot) must be set by the build"
#endif

namespace sonalith::system_tap {
namespace {

using macsim::CFRef;

CFRef<CFStringRef> cf_text(const std::string& text) {
  return CFRef<CFStringRef>::adopt(CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
}

std::string uuid_text(CFUUIDRef uuid) {
  CFRef<CFStringRef> text = CFRef<CFStringRef>::adopt(CFUUIDCreateString(nullptr, uuid));
  return macsim::cf_string(text.get());
}

// {"uid": uid, "drift": drift}, in that order.
CFRef<CFDictionaryRef> sub_entry(const std::string& uid, bool drift) {
  CFRef<CFStringRef> uid_text = cf_text(uid);
  const CFTypeRef keys[] = {CFSTR(kAudioSubDeviceUIDKey), CFSTR(kAudioSubDeviceDriftCompensationKey)};
  const CFTypeRef values[] = {uid_text.get(), drift ? kCFBooleanTrue : kCFBooleanFalse};
  return CFRef<CFDictionaryRef>::adopt(
      CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}

CFRef<CFArrayRef> one_element(CFTypeRef value) {
  return CFRef<CFArrayRef>::adopt(CFArrayCreate(nullptr, &value, 1, &kCFTypeArrayCallBacks));
}

}  // namespace

TapDescriptionRef make_tap_description() {
  TapDescriptionRef description(CATapDescription::initStereoGlobalTapButExcludeProcesses({}));
  description.get()->setName(kTapName);
  CFRef<CFUUIDRef> uuid = CFRef<CFUUIDRef>::adopt(CFUUIDCreate(nullptr));
  description.get()->setUUID(uuid.get());
  description.get()->setPrivate(true);
  description.get()->setMuteBehavior(CATapUnmuted);
  return description;
}

std::string tap_uuid_text(const CATapDescription& description) { return uuid_text(description.UUID()); }

std::string make_device_uid(const char* kind) {
  CFRef<CFUUIDRef> uuid = CFRef<CFUUIDRef>::adopt(CFUUIDCreate(nullptr));
  return std::string(SONALITH_APP_UID_PREFIX) + kind + uuid_text(uuid.get());
}

size_t device_uid_length(const char* kind) {
  return std::strlen(SONALITH_APP_UID_PREFIX) + std::strlen(kind) + kUuidTextLength;
}

CFRef<CFDictionaryRef> make_aggregate_description(const std::string& device_name, const std::string& device_uid,
                                                  const std::string& tap_uuid,
                                                  const std::optional<MicrophoneDetails>& microphone) {
  CFRef<CFStringRef> name = cf_text(device_name);
  CFRef<CFStringRef> uid = cf_text(device_uid);
  CFRef<CFDictionaryRef> tap = sub_entry(tap_uuid, true);
  CFRef<CFArrayRef> taps = one_element(tap.get());
  CFRef<CFMutableDictionaryRef> description = CFRef<CFMutableDictionaryRef>::adopt(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  CFMutableDictionaryRef d = description.get();
  CFDictionarySetValue(d, CFSTR(kAudioAggregateDeviceNameKey), name.get());
  CFDictionarySetValue(d, CFSTR(kAudioAggregateDeviceUIDKey), uid.get());
  CFDictionarySetValue(d, CFSTR(kAudioAggregateDeviceIsPrivateKey), kCFBooleanTrue);
  CFDictionarySetValue(d, CFSTR(kAudioAggregateDeviceIsStackedKey), kCFBooleanFalse);
  CFDictionarySetValue(d, CFSTR(kAudioAggregateDeviceTapAutoStartKey), kCFBooleanTrue);
  if (microphone) {
    CFRef<CFStringRef> mic_uid = cf_text(microphone->uid);
    CFRef<CFDictionaryRef> mic = sub_entry(microphone->uid, false);
    CFRef<CFArrayRef> subdevices = one_element(mic.get());
    CFDictionarySetValue(d, CFSTR(kAudioAggregateDeviceMasterSubDeviceKey), mic_uid.get());
    CFDictionarySetValue(d, CFSTR(kAudioAggregateDeviceSubDeviceListKey), subdevices.get());
  }
  CFDictionarySetValue(d, CFSTR(kAudioAggregateDeviceTapListKey), taps.get());
  return CFRef<CFDictionaryRef>::retain(description.get());
}

}  // namespace sonalith::system_tap
