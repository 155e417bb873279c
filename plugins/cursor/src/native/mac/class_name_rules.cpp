#include "class_name_rules.h"

#include <string>

#include "type_words.h"

namespace pointerscope {
namespace {

struct DirectionRule {
  const char* vertical;
  const char* horizontal;
  const char* word;
};

constexpr DirectionRule kRules[] = {
    {"up", "left", type_words::kNwResize},
    {"up", "right", type_words::kNeResize},
    {"down", "left", type_words::kSwResize},
    {"down", "right", type_words::kSeResize},
};

// Class names are identifiers: ASCII letters are lowered, other bytes are kept as they are.
std::string AsciiLowercase(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

}  // namespace

std::optional<const char*> DiagonalResizeTypeForClassName(std::string_view className) {
  const std::string name = AsciiLowercase(className);
  if (name.find("resize") == std::string::npos) return std::nullopt;
  for (const DirectionRule& rule : kRules) {
    if (name.find(rule.vertical) != std::string::npos && name.find(rule.horizontal) != std::string::npos)
      return rule.word;
  }
  return std::nullopt;
}

}  // namespace pointerscope
