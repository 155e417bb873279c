// A wallpaper file turned into one JPEG no larger than the largest screen needs: the first frame
// of a movie or a scaled still.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "macsim/coregraphics.h"

namespace deskanchor {

using JpegBytes = std::vector<uint8_t>;

inline constexpr double kSizeLimitWithoutScreens = 3840;
inline constexpr double kJpegQuality = 0.9;
inline constexpr const char* kVideoExtensions[] = {"mov", "mp4", "m4v"};

// The largest screen side in backing pixels; kSizeLimitWithoutScreens when there is no screen.
double StillSizeLimit();

// JPEG of the image at kJpegQuality, or nothing when the encoder cannot be made or finish.
std::optional<JpegBytes> EncodeJpeg(CGImageRef image);

// Decodes synchronously (the caller's thread). The path's extension chooses the reader tried
// first; the other is tried when the content is not what the name says.
std::optional<JpegBytes> DecodeStill(const std::string& path, double sizeLimit);

// Runs DecodeStill on the utility-priority global queue and hands the result to `deliver` there.
void DecodeStillAsync(std::string path, double sizeLimit, std::function<void(std::optional<JpegBytes>)> deliver);

}  // namespace deskanchor
