// A stream's frames: the filter's content rendered by the window server, converted once into a 420
// pixel buffer and reused while nothing on screen changes, with the attachments the platform gives.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "../coregraphics/cg_image.h"
#include "stream_impl.h"

namespace {

using macsim::WindowSpec;

struct Content {
  bool found = false;
  CGRect area{};
  double scale = 1;
  std::vector<WindowSpec> windows;  // front to back
};

Content find_content(const SCContentFilter& filter) {
  auto& server = macsim::window_server();
  Content content;
  if (filter.kind() == SCContentFilter::Kind::window) {
    auto window = server.window(filter.windowID());
    if (!window || !window->onScreen) return content;
    content = {true, window->bounds, server.scaleFor(window->bounds), {*window}};
    return content;
  }
  auto display = server.display(filter.displayID());
  if (!display || !display->online) return content;
  content = {true, display->bounds, display->scale, {}};
  auto contains = [](const auto& list, auto value) { return std::find(list.begin(), list.end(), value) != list.end(); };
  for (const auto& w : server.windows()) {
    if (!w.onScreen) continue;
    const bool excepted = contains(filter.exceptedWindowIDs(), w.id);
    if (!excepted && (contains(filter.excludedProcessIDs(), w.pid) || contains(filter.excludedWindowIDs(), w.id)))
      continue;
    content.windows.push_back(w);
  }
  return content;
}

uint64_t mix(uint64_t seed, uint64_t value) { return seed ^ (std::hash<uint64_t>{}(value) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2)); }

// Largest even size within the output that keeps the content's aspect, the content's own size when it fits.
std::pair<size_t, size_t> drawn_size(double contentWidth, double contentHeight, size_t outWidth, size_t outHeight) {
  double factor = 1;
  if (contentWidth > outWidth || contentHeight > outHeight)
    factor = std::min(outWidth / contentWidth, outHeight / contentHeight);
  auto even = [](double v, size_t limit) {
    size_t n = static_cast<size_t>(std::floor(v)) & ~size_t{1};
    return std::clamp<size_t>(n, 2, limit & ~size_t{1});
  };
  return {even(contentWidth * factor, outWidth), even(contentHeight * factor, outHeight)};
}

void fill_coordinate_pattern(CVPixelBufferRef buffer) {
  if (CVPixelBufferLockBaseAddress(buffer, 0) != kCVReturnSuccess) return;
  for (int plane = 0; plane < 2; ++plane) {
    auto* base = static_cast<uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(buffer, plane));
    const size_t rowBytes = CVPixelBufferGetBytesPerRowOfPlane(buffer, plane);
    const size_t rows = CVPixelBufferGetHeightOfPlane(buffer, plane);
    for (size_t y = 0; y < rows; ++y)
      for (size_t x = 0; x < rowBytes; ++x) base[y * rowBytes + x] = macsim::coordinate_pattern_byte(plane, x, y);
  }
  CVPixelBufferUnlockBaseAddress(buffer, 0);
}

CFDictionaryRef make_attachments(long status, CGRect contentRect, double scale,
                                 const macsim::StreamFrameOverrides& overrides) {
  CFMutableDictionaryRef info =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  const long statusValue = overrides.status.value_or(status);
  CFNumberRef statusNumber = CFNumberCreate(nullptr, kCFNumberLongType, &statusValue);
  CFDictionarySetValue(info, SCStreamFrameInfoStatus, statusNumber);
  CFRelease(statusNumber);
  if (overrides.invalidContentRect) {
    CFDictionarySetValue(info, SCStreamFrameInfoContentRect, CFSTR("not a rectangle"));
  } else if (!overrides.missingContentRect) {
    CFDictionaryRef rect = CGRectCreateDictionaryRepresentation(overrides.contentRect.value_or(contentRect));
    CFDictionarySetValue(info, SCStreamFrameInfoContentRect, rect);
    CFRelease(rect);
  }
  if (!overrides.missingScaleFactor) {
    const float factor = static_cast<float>(overrides.scaleFactor.value_or(scale));
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberFloat32Type, &factor);
    CFDictionarySetValue(info, SCStreamFrameInfoScaleFactor, number);
    CFRelease(number);
  }
  return info;
}

}  // namespace

void SCStream::Impl::produceFrame() {
  std::shared_ptr<SCContentFilter> currentFilter;
  SCStreamConfiguration config;
  std::vector<Output> targets;
  {
    std::lock_guard guard(mutex);
    if (state != State::running) return;
    currentFilter = filter;
    config = configuration;
    for (const auto& o : outputs)
      if (o.type == SCStreamOutputTypeScreen) targets.push_back(o);
  }
  const auto overrides = macsim::screen_streams_overrides();
  const bool pattern = macsim::screen_streams_coordinate_pattern();
  const uint64_t generation = macsim::window_server().generation();
  const Content content = find_content(*currentFilter);

  CVPixelBufferRef image = nullptr;
  long status = SCFrameStatusBlank;
  CGRect contentRect = CGRectZero;
  double scale = content.scale;
  if (content.found) {
    uint64_t key = mix(mix(mix(mix(generation, config.width), config.height), pattern), currentFilter->windowID());
    key = mix(mix(key, currentFilter->displayID()), reinterpret_cast<uintptr_t>(currentFilter.get()));
    key = mix(key, config.pixelFormat);
    if (!cachedBuffer || cachedKey != key) {
      const double contentWidth = std::round(content.area.size.width * content.scale);
      const double contentHeight = std::round(content.area.size.height * content.scale);
      CVPixelBufferRef fresh = nullptr;
      if (contentWidth >= 1 && contentHeight >= 1 &&
          CVPixelBufferCreate(nullptr, config.width, config.height, config.pixelFormat, nullptr, &fresh) ==
              kCVReturnSuccess) {
        const auto [drawWidth, drawHeight] = drawn_size(contentWidth, contentHeight, config.width, config.height);
        bool drawn = true;
        if (pattern) {
          fill_coordinate_pattern(fresh);
        } else {
          CGImageRef rendered = macsim::render_windows(content.area, content.scale, content.windows);
          const auto* pixels = rendered ? macsim::as_image(rendered, "SCStream") : nullptr;
          drawn = pixels && macsim::pixel_buffer_draw_rgba(fresh, pixels->pixels.data(), pixels->width, pixels->height,
                                                           pixels->bytesPerRow, drawWidth, drawHeight);
          if (rendered) CGImageRelease(rendered);
        }
        if (drawn) {
          if (cachedBuffer) CVPixelBufferRelease(cachedBuffer);
          cachedBuffer = fresh;
          cachedKey = key;
          cachedScale = content.scale;
          cachedContentRect = CGRectMake(0, 0, drawWidth / content.scale, drawHeight / content.scale);
        } else {
          CVPixelBufferRelease(fresh);
        }
      }
    }
    if (cachedBuffer && cachedKey == key) {
      image = cachedBuffer;
      status = SCFrameStatusComplete;
      contentRect = cachedContentRect;
      scale = cachedScale;
    }
  }

  CFArrayRef attachments = nullptr;
  if (!overrides.noAttachments) {
    CFDictionaryRef info = make_attachments(status, contentRect, scale, overrides);
    CFTypeRef values[1] = {info};
    attachments = CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks);
    CFRelease(info);
  }
  const auto now = static_cast<int64_t>(dispatch_time(DISPATCH_TIME_NOW, 0) / 1000);
  CMSampleBufferRef sample = macsim::sample_buffer_create_for_frame(image, attachments, CMTimeMake(now, 1000000));
  if (attachments) CFRelease(attachments);
  if (!sample) return;

  for (const auto& target : targets) {
    if (framesWaiting.load() >= std::max(1L, config.queueDepth)) {
      std::lock_guard guard(mutex);
      ++framesDropped;
      continue;
    }
    ++framesWaiting;
    {
      std::lock_guard guard(mutex);
      ++framesDelivered;
    }
    CFRetain(sample);
    dispatch_async(target.queue, [weakSelf = weak_from_this(), streamOwner = owner, output = target.output, sample] {
      auto stream = streamOwner.lock();
      auto receiver = output.lock();
      if (stream && receiver) receiver->streamDidOutputSampleBuffer(*stream, sample, SCStreamOutputTypeScreen);
      CFRelease(sample);
      if (auto self = weakSelf.lock()) --self->framesWaiting;
    });
  }
  CFRelease(sample);
}
