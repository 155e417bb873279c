// The class-name rules: the diagonal resize cursors, which have no standard cursor of their own,
// recognised by the words in their class's name.
#pragma once

#include <optional>
#include <string_view>

namespace pointerscope {

// The diagonal resize word for a class name that contains "resize" and a direction pair (any
// case), or nullopt.
std::optional<const char*> DiagonalResizeTypeForClassName(std::string_view className);

}  // namespace pointerscope
