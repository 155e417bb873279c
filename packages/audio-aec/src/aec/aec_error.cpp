#include "aec_error.h"

#include <cstdio>

namespace sonalith::aec {

std::string QuotedLiteral(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string AecError::ToString() const {
  switch (kind) {
    case Kind::Build: return "Build(" + QuotedLiteral(text) + ")";
    case Kind::Process: return "Process(" + QuotedLiteral(text) + ")";
    case Kind::FrameLength:
      return "FrameLength { expected: " + std::to_string(expected) +
             ", got: " + std::to_string(got) + " }";
  }
  return {};
}

}  // namespace sonalith::aec
