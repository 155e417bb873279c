#pragma once
// The tap as JavaScript sees it: native statuses turned into TapError values and UIDs into text.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace sonalith::system_tap {

// Every creation hands the native layer a zero-filled buffer of this size.
inline constexpr int32_t kUidBufferBytes = 256;
using UidBuffer = std::array<char, kUidBufferBytes>;

struct TapError {
  enum class Kind { Unsupported, AlreadyOpen, NoMicrophone, CoreAudio };
  Kind kind;
  int32_t status = 0;  // CoreAudio only

  bool operator==(const TapError&) const = default;
};

// The mapping looks at the number only: a CoreAudio status equal to a code of the tap layer reads
// as that code. NoMicrophone arises from the combined tap only.
TapError tap_error_from_status(int32_t status, bool combined);

// The sentence `create` throws.
std::string create_error_message(const TapError& error);
// The printed form `createCombined` throws: the member's name, a CoreAudio status in parentheses.
std::string printed_form(const TapError& error);

// The bytes up to the first NUL (all of them without one), as UTF-8 with every ill-formed sequence
// replaced by U+FFFD.
std::string uid_from_buffer(const UidBuffer& buffer);

struct CombinedTap {
  std::string device_uid;
  uint32_t mic_channels = 1;  // at least 1
};

std::variant<std::string, TapError> create();
std::variant<CombinedTap, TapError> create_combined(const std::optional<std::string>& input_device_name);
void destroy();
bool is_open();
bool supported();

}  // namespace sonalith::system_tap
