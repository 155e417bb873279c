#pragma once
// What the tap layer asks CoreAudio for: the process tap's description and the aggregate device's
// description dictionary, with the names and keys the host and the system see.
#include <macsim/coreaudio.h>

#include <optional>
#include <string>
#include <utility>

namespace sonalith::system_tap {

inline constexpr const char* kTapName = "Brevvo echo reference";
inline constexpr const char* kSystemTapDeviceName = "Brevvo System Audio";
inline constexpr const char* kCombinedTapDeviceName = "Brevvo Capture + System Audio";
inline constexpr const char* kSystemTapUidKind = "audio.tap.";
inline constexpr const char* kCombinedTapUidKind = "audio.combined.";
// Upper-case 8-4-4-4-12 form of a UUID.
inline constexpr size_t kUuidTextLength = 36;

// Owns one reference to a tap description.
class TapDescriptionRef {
 public:
  explicit TapDescriptionRef(CATapDescription* description) : description_(description) {}
  TapDescriptionRef(const TapDescriptionRef&) = delete;
  TapDescriptionRef& operator=(const TapDescriptionRef&) = delete;
  TapDescriptionRef(TapDescriptionRef&& other) noexcept : description_(std::exchange(other.description_, nullptr)) {}
  ~TapDescriptionRef() {
    if (description_) description_->release();
  }
  CATapDescription* get() const { return description_; }

 private:
  CATapDescription* description_;
};

// A stereo mixdown of every process's output, none excluded, private, not muted, under a fresh UUID.
TapDescriptionRef make_tap_description();

// The description's UUID in string form.
std::string tap_uuid_text(const CATapDescription& description);

// The application's reverse-DNS prefix, then the kind, then a fresh upper-case UUID.
std::string make_device_uid(const char* kind);
// Length of every UID make_device_uid gives for this kind (without the NUL).
size_t device_uid_length(const char* kind);

struct MicrophoneDetails {
  std::string uid;
};

// The aggregate description with its keys in a fixed order; with a microphone it is the clock
// master (no drift compensation) and the tap is drift-compensated against it.
macsim::CFRef<CFDictionaryRef> make_aggregate_description(const std::string& device_name, const std::string& device_uid,
                                                          const std::string& tap_uuid,
                                                          const std::optional<MicrophoneDetails>& microphone);

}  // namespace sonalith::system_tap
