// The first frame at or after a time in a movie file, decoded by libav* from a descriptor.
#pragma once

#include <optional>
#include <string>

#include "../imageio/raster.h"

namespace macsim::avfoundation {

struct FrameRequest {
  double fromSeconds = 0;           // earliest presentation time accepted
  double toSeconds = INFINITY;      // latest presentation time accepted
  double maxWidth = 0, maxHeight = 0;  // upright box the frame must fit in; 0: no limit
  bool applyTransform = false;      // turn the frame by the track's display matrix
};

struct Frame {
  imageio::Raster raster;
  double seconds = 0;
};

// Reads the regular file open on `fd` (not closed here); nothing with `error` set on failure.
std::optional<Frame> read_movie_frame(int fd, const FrameRequest& request, std::string& error);

}  // namespace macsim::avfoundation
