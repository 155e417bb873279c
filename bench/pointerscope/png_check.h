// Checks that the PNG the engine makes of the shown cursor decodes to the pixels it came from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pointerscope_bench {

// Empty when the PNG of GetCurrentCursorImage decodes to `expected` straight RGBA pixels of
// `width` x `height`; otherwise what differs.
std::string CheckShownCursorPng(size_t width, size_t height, const std::vector<uint8_t>& expected);

}  // namespace pointerscope_bench
