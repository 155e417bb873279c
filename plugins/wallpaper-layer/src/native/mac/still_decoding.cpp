#include "still_decoding.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "macsim/appkit_screen.h"
#include "macsim/avfoundation.h"
#include "macsim/dispatch.h"
#include "macsim/imageio.h"

namespace deskanchor {
namespace {

using macsim::CFRef;

std::string lowercase_extension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

bool is_video_extension(const std::string& ext) {
  return std::any_of(std::begin(kVideoExtensions), std::end(kVideoExtensions), [&](const char* v) { return ext == v; });
}

CFRef<CGImageRef> first_video_frame(CFURLRef url, double limit) {
  const auto asset = AVURLAsset::URLAssetWithURL(url, nullptr);
  const auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(asset);
  if (!generator) return {};
  generator->setAppliesPreferredTrackTransform(true);
  generator->setMaximumSize(CGSizeMake(limit, limit));
  generator->setRequestedTimeToleranceBefore(kCMTimeZero);
  generator->setRequestedTimeToleranceAfter(kCMTimePositiveInfinity);
  return CFRef<CGImageRef>::adopt(generator->copyCGImageAtTime(kCMTimeZero, nullptr, nullptr));
}

CFRef<CGImageRef> still_thumbnail(CFURLRef url, double limit) {
  const auto source = CFRef<CGImageSourceRef>::adopt(CGImageSourceCreateWithURL(url, nullptr));
  if (!source) return {};
  const auto size = CFRef<CFNumberRef>::adopt(CFNumberCreate(nullptr, kCFNumberFloat64Type, &limit));
  CFTypeRef keys[] = {kCGImageSourceCreateThumbnailFromImageAlways, kCGImageSourceCreateThumbnailWithTransform,
                      kCGImageSourceThumbnailMaxPixelSize};
  CFTypeRef values[] = {kCFBooleanTrue, kCFBooleanTrue, size.get()};
  const auto options = CFRef<CFDictionaryRef>::adopt(CFDictionaryCreate(
      nullptr, keys, values, 3, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  return CFRef<CGImageRef>::adopt(CGImageSourceCreateThumbnailAtIndex(source.get(), 0, options.get()));
}

}  // namespace

double StillSizeLimit() {
  double limit = 0;
  for (const auto& screen : NSScreen::screens()) {
    const NSRect frame = screen->frame();
    limit = std::max(limit, std::max(frame.size.width, frame.size.height) * screen->backingScaleFactor());
  }
  return limit > 0 ? limit : kSizeLimitWithoutScreens;
}

std::optional<JpegBytes> EncodeJpeg(CGImageRef image) {
  const auto data = CFRef<CFMutableDataRef>::adopt(CFDataCreateMutable(nullptr, 0));
  const auto destination =
      CFRef<CGImageDestinationRef>::adopt(CGImageDestinationCreateWithData(data.get(), CFSTR("public.jpeg"), 1, nullptr));
  if (!destination) return std::nullopt;
  const double quality = kJpegQuality;
  const auto q = CFRef<CFNumberRef>::adopt(CFNumberCreate(nullptr, kCFNumberFloat64Type, &quality));
  CFTypeRef key = kCGImageDestinationLossyCompressionQuality;
  CFTypeRef value = q.get();
  const auto properties = CFRef<CFDictionaryRef>::adopt(
      CFDictionaryCreate(nullptr, &key, &value, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  CGImageDestinationAddImage(destination.get(), image, properties.get());
  if (!CGImageDestinationFinalize(destination.get())) return std::nullopt;
  const uint8_t* bytes = CFDataGetBytePtr(data.get());
  return JpegBytes(bytes, bytes + CFDataGetLength(data.get()));
}

std::optional<JpegBytes> DecodeStill(const std::string& path, double sizeLimit) {
  if (path.find('\0') != std::string::npos) return std::nullopt;
  const auto text = CFRef<CFStringRef>::adopt(CFStringCreateWithBytes(
      nullptr, reinterpret_cast<const uint8_t*>(path.data()), static_cast<CFIndex>(path.size()), kCFStringEncodingUTF8, false));
  if (!text) return std::nullopt;
  const auto url = CFRef<CFURLRef>::adopt(CFURLCreateWithFileSystemPath(nullptr, text.get(), kCFURLPOSIXPathStyle, false));
  if (!url) return std::nullopt;
  const bool video = is_video_extension(lowercase_extension(path));
  auto image = video ? first_video_frame(url.get(), sizeLimit) : still_thumbnail(url.get(), sizeLimit);
  if (!image) image = video ? still_thumbnail(url.get(), sizeLimit) : first_video_frame(url.get(), sizeLimit);
  if (!image) return std::nullopt;
  return EncodeJpeg(image.get());
}

void DecodeStillAsync(std::string path, double sizeLimit, std::function<void(std::optional<JpegBytes>)> deliver) {
  dispatch_async(dispatch_get_global_queue(QOS_CLASS_UTILITY, 0),
                 [path = std::move(path), sizeLimit, deliver = std::move(deliver)] { deliver(DecodeStill(path, sizeLimit)); });
}

}  // namespace deskanchor
