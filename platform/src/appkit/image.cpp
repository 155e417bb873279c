// NSImage: a size in points and representations, written as TIFF, drawn into bitmap contexts and
// handed to CoreGraphics.
#include <algorithm>
#include <cmath>

#include "../coregraphics/cg_image.h"
#include "image_encoding.h"
#include "../coregraphics/straight_alpha.h"
#include "macsim/appkit_image.h"
#include "macsim/faults.h"

namespace {

// Straight RGBA pixels of `rep` sampled at `width` x `height`.
std::vector<uint8_t> render_rep(const NSImageRep& rep, size_t width, size_t height) {
  std::vector<uint8_t> pixels(width * height * 4);
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      const macsim::PixelRGBA c = rep.colorAt((x + 0.5) / static_cast<double>(width), (y + 0.5) / static_cast<double>(height));
      uint8_t* p = pixels.data() + (y * width + x) * 4;
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  }
  return pixels;
}

size_t rounded_pixels(double points) {
  const double r = std::round(points);
  return r >= 1 && r <= 1 << 15 ? static_cast<size_t>(r) : 0;
}

uint8_t blend(uint8_t source, uint8_t destination, unsigned inverseAlpha) {
  return static_cast<uint8_t>(std::min(255u, source + (destination * inverseAlpha + 127) / 255));
}

}  // namespace

NSImage::NSImage(NSSize size) : size_(size) {}

NSImage::NSImage(NSSize size, size_t pixelWidth, size_t pixelHeight, std::vector<uint8_t> rgba) : size_(size) {
  rgba.resize(pixelWidth * pixelHeight * 4, 0);
  auto rep = std::make_shared<NSBitmapImageRep>(static_cast<NSInteger>(pixelWidth), static_cast<NSInteger>(pixelHeight),
                                                4, static_cast<NSInteger>(pixelWidth * 4),
                                                NSBitmapFormatAlphaNonpremultiplied, NSDeviceRGBColorSpace,
                                                std::move(rgba));
  rep->setSize(size);
  reps_.push_back(std::move(rep));
}

NSSize NSImage::size() const {
  std::lock_guard lock(mutex_);
  return size_;
}

void NSImage::setSize(NSSize size) {
  std::lock_guard lock(mutex_);
  size_ = size;
}

std::vector<std::shared_ptr<NSImageRep>> NSImage::representations() const {
  std::lock_guard lock(mutex_);
  return reps_;
}

void NSImage::addRepresentation(std::shared_ptr<NSImageRep> rep) {
  if (!rep) return;
  std::lock_guard lock(mutex_);
  reps_.push_back(std::move(rep));
}

std::shared_ptr<NSImage> NSImage::copy() const {
  auto image = std::make_shared<NSImage>(size());
  for (const auto& rep : representations()) image->addRepresentation(rep->copy());
  return image;
}

macsim::CFRef<CFDataRef> NSImage::TIFFRepresentation() const {
  if (macsim::fault_point("NSImage.TIFFRepresentation").is_null()) return {};
  std::vector<macsim::BitmapPixels> pages;
  std::vector<std::vector<uint8_t>> rendered;  // pixels of the pages drawn here
  const auto reps = representations();
  rendered.reserve(reps.size());
  for (const auto& rep : reps) {
    macsim::BitmapPixels page;
    if (auto bitmap = std::dynamic_pointer_cast<NSBitmapImageRep>(rep)) {
      page.width = static_cast<size_t>(bitmap->pixelsWide());
      page.height = static_cast<size_t>(bitmap->pixelsHigh());
      page.samplesPerPixel = static_cast<size_t>(bitmap->samplesPerPixel());
      page.bytesPerRow = static_cast<size_t>(bitmap->bytesPerRow());
      page.premultiplied = (bitmap->bitmapFormat() & NSBitmapFormatAlphaNonpremultiplied) == 0;
      page.data = bitmap->bitmapData();
      const NSSize points = bitmap->size();
      page.pixelsPerPoint = points.width > 0 ? static_cast<double>(page.width) / points.width : 1;
    } else {
      const NSSize points = rep->size();
      page.width = rounded_pixels(points.width);
      page.height = rounded_pixels(points.height);
      if (page.width == 0 || page.height == 0) continue;
      rendered.push_back(render_rep(*rep, page.width, page.height));
      page.bytesPerRow = page.width * 4;
      page.premultiplied = false;
      page.data = rendered.back().data();
    }
    pages.push_back(page);
  }
  const auto bytes = macsim::encode_tiff(pages);
  if (!bytes) return {};
  return macsim::CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, bytes->data(), static_cast<CFIndex>(bytes->size())));
}

std::shared_ptr<NSImageRep> NSImage::bestRepresentationFor(double pixelsWide, double) const {
  std::shared_ptr<NSImageRep> best, vector;
  for (const auto& rep : representations()) {
    if (rep->pixelsWide() == 0) {
      if (!vector) vector = rep;
      continue;
    }
    const bool fits = static_cast<double>(rep->pixelsWide()) >= pixelsWide;
    if (!best) {
      best = rep;
    } else if (fits && (best->pixelsWide() < pixelsWide || rep->pixelsWide() < best->pixelsWide())) {
      best = rep;  // the smallest that is large enough
    } else if (!fits && best->pixelsWide() < pixelsWide && rep->pixelsWide() > best->pixelsWide()) {
      best = rep;  // otherwise the largest
    }
  }
  if (vector && (!best || static_cast<double>(best->pixelsWide()) < pixelsWide)) return vector;
  return best;
}

void NSImage::drawInRect(NSRect rect, NSRect fromRect, NSCompositingOperation op, CGFloat fraction, bool,
                         CFDictionaryRef) const {
  macsim::fault_point("NSImage.drawInRect");
  const auto context = NSGraphicsContext::currentContext();
  if (!context || !context->bitmap()) return;
  NSBitmapImageRep& target = *context->bitmap();
  const NSSize size = this->size();
  if (!(size.width > 0 && size.height > 0 && rect.size.width > 0 && rect.size.height > 0)) return;
  if (fromRect.size.width <= 0 || fromRect.size.height <= 0) fromRect = {{0, 0}, size};
  const auto rep = bestRepresentationFor(rect.size.width * size.width / fromRect.size.width, 0);
  if (!rep) return;

  const long width = target.pixelsWide(), height = target.pixelsHigh();
  const auto spp = static_cast<size_t>(target.samplesPerPixel());
  const bool premultipliedTarget = (target.bitmapFormat() & NSBitmapFormatAlphaNonpremultiplied) == 0;
  const double opacity = std::clamp(fraction, 0.0, 1.0);
  for (long row = 0; row < height; ++row) {
    const double cy = static_cast<double>(height - row) - 0.5;  // context y grows upwards
    const double fy = (cy - rect.origin.y) / rect.size.height;
    if (fy < 0 || fy >= 1) continue;
    for (long x = 0; x < width; ++x) {
      const double fx = (x + 0.5 - rect.origin.x) / rect.size.width;
      if (fx < 0 || fx >= 1) continue;
      const double ix = fromRect.origin.x + fx * fromRect.size.width;
      const double iy = fromRect.origin.y + fy * fromRect.size.height;
      const macsim::PixelRGBA c = rep->colorAt(ix / size.width, 1 - iy / size.height);
      const auto a = static_cast<unsigned>(std::lround(c.a * opacity));
      const uint8_t source[4] = {macsim::premultiply(c.r, a), macsim::premultiply(c.g, a), macsim::premultiply(c.b, a),
                                 static_cast<uint8_t>(a)};
      uint8_t* p = target.bitmapData() + static_cast<size_t>(row * target.bytesPerRow()) + static_cast<size_t>(x) * spp;
      if (spp == 3) {
        for (int i = 0; i < 3; ++i) p[i] = op == NSCompositingOperationCopy ? source[i] : blend(source[i], p[i], 255 - a);
        continue;
      }
      uint8_t destination[4] = {p[0], p[1], p[2], p[3]};
      if (!premultipliedTarget)
        for (int i = 0; i < 3; ++i) destination[i] = macsim::premultiply(destination[i], p[3]);
      uint8_t out[4];
      for (int i = 0; i < 4; ++i)
        out[i] = op == NSCompositingOperationCopy ? source[i] : blend(source[i], destination[i], 255 - a);
      if (!premultipliedTarget && out[3] != 0)
        for (int i = 0; i < 3; ++i) out[i] = macsim::unpremultiply(out[i], out[3]);
      std::copy(out, out + 4, p);
    }
  }
}

CGImageRef NSImage::CGImageForProposedRect(NSRect*, const void*, const void*) const {
  if (macsim::fault_point("NSImage.CGImageForProposedRect").is_null()) return nullptr;
  std::shared_ptr<NSImageRep> source;
  size_t width = 0, height = 0;
  for (const auto& rep : representations()) {
    if (std::dynamic_pointer_cast<NSBitmapImageRep>(rep)) {
      source = rep;
      width = static_cast<size_t>(rep->pixelsWide());
      height = static_cast<size_t>(rep->pixelsHigh());
      break;
    }
  }
  if (!source) {
    const NSSize points = size();
    source = bestRepresentationFor(points.width, points.height);
    width = rounded_pixels(points.width);
    height = rounded_pixels(points.height);
  }
  if (!source || width == 0 || height == 0) return nullptr;
  auto* image = new macsim::CGImageImpl(width, height, false);
  image->pixels = render_rep(*source, width, height);
  return image;
}
