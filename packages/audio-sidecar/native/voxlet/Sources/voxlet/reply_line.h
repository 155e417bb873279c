// Reply lines: one compact JSON object per line, keys in ascending order.
#pragma once

#include <map>
#include <string>
#include <variant>

namespace voxlet {

using ReplyValue = std::variant<std::string, bool, double>;
// std::map keeps the keys sorted by their bytes, the order the wire needs.
using ReplyObject = std::map<std::string, ReplyValue>;

// The JSON text of `object` followed by a line feed.
std::string encodeReplyLine(const ReplyObject& object);

// Writes the encoded line to standard output in one write.
void line(const ReplyObject& object);

}  // namespace voxlet
