#pragma once
// The echo-canceller backend a node is built with; crosses to JavaScript as a number.
#include <cstdint>
#include <optional>

#include "binding/from_js.h"

namespace sonalith {

enum class AecKind : int32_t {
  Reference = 0,
  Standalone = 1,
};

}  // namespace sonalith

namespace sonalith::binding {

template <>
struct EnumTraits<AecKind> {
  static constexpr const char* name = "AecKind";
  static std::optional<AecKind> from_int(int32_t value) {
    switch (value) {
      case 0: return AecKind::Reference;
      case 1: return AecKind::Standalone;
      default: return std::nullopt;
    }
  }
};

}  // namespace sonalith::binding
