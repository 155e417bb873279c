// Unbuffered reads and writes on file descriptors.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace voxlet {

// Exactly `count` bytes from `fd`, or nullopt when the input ends or a read fails first.
// A count of 0 gives an empty buffer.
std::optional<std::vector<uint8_t>> readExactly(int fd, uint64_t count);

// Hands all of `bytes` to `fd`, going on after partial writes. Answers false when the descriptor
// refuses them (a closed pipe, for one); the caller goes on either way.
bool writeAll(int fd, std::string_view bytes);

}  // namespace voxlet
