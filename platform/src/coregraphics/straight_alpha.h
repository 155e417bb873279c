// Converting 8-bit colour samples between straight and premultiplied alpha, rounded to nearest;
// premultiplying is also compositing straight alpha over black.
#pragma once

#include <algorithm>
#include <cstdint>

namespace macsim {

inline uint8_t premultiply(unsigned sample, unsigned alpha) {
  return static_cast<uint8_t>((sample * alpha + 127) / 255);
}

// A premultiplied sample back to straight alpha; 0 where the pixel is fully transparent.
inline uint8_t unpremultiply(unsigned sample, unsigned alpha) {
  if (alpha == 0) return 0;
  return static_cast<uint8_t>(std::min(255u, (sample * 255 + alpha / 2) / alpha));
}

}  // namespace macsim
