// The operating system's human-readable version text.
#pragma once

#include <string>

namespace voxlet {

std::string operatingSystemVersionString();

}  // namespace voxlet
