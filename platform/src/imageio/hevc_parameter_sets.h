// The picture sizes that a HEIF file's HEVC parameter sets (its 'hvcC' boxes) declare. libheif
// checks only the container's size ('ispe'); the decoder allocates what the sequence parameter set
// says, so a few hundred bytes could otherwise claim a picture of any size.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace macsim::imageio {

struct CodedSize {
  uint32_t width;
  uint32_t height;
};

// Every SPS found in every hvcC box of the file; nothing for files without one. `malformed` is set
// when an hvcC box or an SPS in it cannot be read.
std::vector<CodedSize> hevc_coded_sizes(std::span<const uint8_t> file, bool& malformed);

}  // namespace macsim::imageio
