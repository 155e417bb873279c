// The printed description of any failure a request or the installation ends with. Only the
// platform's errors are expected, but nothing they throw may end the program.
#pragma once

#include <string>

namespace voxlet {

inline constexpr const char* kOutOfMemoryDescription = "out of memory";

// Call only from inside a catch block: describes the exception being handled.
std::string describeCurrentFailure(const char* undescribed);

}  // namespace voxlet
