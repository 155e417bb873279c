#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sonalith::aec {

// Error of an echo canceller. Its printed form is the message JavaScript sees.
struct AecError {
  enum class Kind { Build, Process, FrameLength };

  static AecError Build(std::string text) { return {Kind::Build, std::move(text), 0, 0}; }
  static AecError Process(std::string text) { return {Kind::Process, std::move(text), 0, 0}; }
  static AecError FrameLength(uint32_t expected, uint32_t got) {
    return {Kind::FrameLength, {}, expected, got};
  }

  // Build("text"), Process("text") or FrameLength { expected: 480, got: 512 }.
  std::string ToString() const;

  Kind kind;
  std::string text;
  uint32_t expected;
  uint32_t got;
};

// The text between double quotes, with quotes, backslashes and control characters escaped.
std::string QuotedLiteral(const std::string& text);

// Success is an empty optional, so the frame path never allocates.
using AecStatus = std::optional<AecError>;

}  // namespace sonalith::aec
