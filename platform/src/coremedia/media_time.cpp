#include <cmath>

#include "macsim/coremedia.h"

const CMTime kCMTimeInvalid = {0, 0, 0, 0};
const CMTime kCMTimeZero = {0, 1, kCMTimeFlags_Valid, 0};
const CMTime kCMTimePositiveInfinity = {0, 0, kCMTimeFlags_Valid | kCMTimeFlags_PositiveInfinity, 0};

CMTime CMTimeMake(int64_t value, int32_t timescale) {
  if (timescale <= 0) return kCMTimeInvalid;
  return {value, timescale, kCMTimeFlags_Valid, 0};
}

double CMTimeGetSeconds(CMTime time) {
  if (!CMTIME_IS_VALID(time)) return std::nan("");
  if (time.flags & kCMTimeFlags_PositiveInfinity) return INFINITY;
  return static_cast<double>(time.value) / time.timescale;
}
