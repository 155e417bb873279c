#include "system_tap/system_tap.h"

#include "system_tap/tap_devices.h"
#include "system_tap/uid_text.h"

namespace sonalith::system_tap {
namespace {
constexpr int32_t kUnsupportedStatus = -1;
}

TapError tap_error_from_status(int32_t status, bool combined) {
  if (combined && status == kTapNoMicrophone) return {TapError::Kind::NoMicrophone};
  if (status == kTapAlreadyOpen) return {TapError::Kind::AlreadyOpen};
  if (status == kUnsupportedStatus) return {TapError::Kind::Unsupported};
  return {TapError::Kind::CoreAudio, status};
}

std::string create_error_message(const TapError& error) {
  switch (error.kind) {
    case TapError::Kind::Unsupported:
      return "system audio capture needs macOS 14.4 or newer";
    case TapError::Kind::AlreadyOpen:
      return "a system audio tap is already open";
    case TapError::Kind::NoMicrophone:
      return "NoMicrophone";  // create never gives it
    case TapError::Kind::CoreAudio:
      break;
  }
  return "core audio refused the tap: " + std::to_string(error.status);
}

std::string printed_form(const TapError& error) {
  switch (error.kind) {
    case TapError::Kind::Unsupported:
      return "Unsupported";
    case TapError::Kind::AlreadyOpen:
      return "AlreadyOpen";
    case TapError::Kind::NoMicrophone:
      return "NoMicrophone";
    case TapError::Kind::CoreAudio:
      break;
  }
  return "CoreAudio(" + std::to_string(error.status) + ")";
}

std::string uid_from_buffer(const UidBuffer& buffer) {
  size_t length = 0;
  while (length < buffer.size() && buffer[length] != '\0') ++length;
  return utf8_with_replacements(std::string_view(buffer.data(), length));
}

std::variant<std::string, TapError> create() {
  UidBuffer uid{};
  const int32_t status = brevvo_create_system_tap(uid.data(), kUidBufferBytes);
  if (status != 0) return tap_error_from_status(status, false);
  return uid_from_buffer(uid);
}

std::variant<CombinedTap, TapError> create_combined(const std::optional<std::string>& input_device_name) {
  UidBuffer uid{};
  int32_t channels = 0;
  // The native layer reads the hint up to its first NUL, as a C string.
  const char* hint = input_device_name ? input_device_name->c_str() : nullptr;
  const int32_t status = brevvo_create_combined_tap(hint, uid.data(), kUidBufferBytes, &channels);
  if (status != 0) return tap_error_from_status(status, true);
  return CombinedTap{uid_from_buffer(uid), channels > 1 ? static_cast<uint32_t>(channels) : 1u};
}

void destroy() { brevvo_destroy_system_tap(); }

bool is_open() { return brevvo_system_tap_open() == 1; }

bool supported() { return brevvo_tap_supported() == 1; }

}  // namespace sonalith::system_tap
