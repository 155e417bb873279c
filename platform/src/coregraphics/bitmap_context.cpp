// Colour spaces and bitmap contexts: drawing images (scaled to the nearest pixel centre), filled
// rectangles and stroked or filled paths into caller-owned or context-owned memory.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cg_image.h"
#include "macsim/faults.h"
#include "macsim/fatal.h"

const CFStringRef kCGColorSpaceSRGB = CFSTR("kCGColorSpaceSRGB");
const CFStringRef kCGColorSpaceDisplayP3 = CFSTR("kCGColorSpaceDisplayP3");

namespace {

CFTypeID color_space_type() {
  static const CFTypeID id = macsim::cf_register_type("CGColorSpace");
  return id;
}
CFTypeID context_type() {
  static const CFTypeID id = macsim::cf_register_type("CGContext");
  return id;
}

struct ColorSpaceImpl final : CGColorSpace {
  ColorSpaceImpl() : CGColorSpace(color_space_type()) {}
};

struct Color {
  double r = 0, g = 0, b = 0, a = 1;
};

struct ContextImpl final : CGContext {
  ContextImpl() : CGContext(context_type()) {}
  uint8_t* data = nullptr;
  std::vector<uint8_t> owned;
  size_t width = 0, height = 0, bytesPerRow = 0;
  bool bgr = false;  // B, G, R, A memory order instead of R, G, B, A
  Color fill, stroke{0, 0, 0, 1};
  double lineWidth = 1;
  std::vector<std::vector<CGPoint>> subpaths;
  std::vector<bool> closed;
};

ContextImpl* as_context(CGContextRef context, const char* caller) {
  if (!context || context->typeID() != context_type()) macsim::fatal("%s: not a CGContext", caller);
  return static_cast<ContextImpl*>(context);
}

uint8_t* pixel(ContextImpl* c, long x, long memoryRow) { return c->data + memoryRow * c->bytesPerRow + x * 4; }

// Writes an R, G, B, A colour (0..255, not premultiplied) over a pixel with source-over blending.
void blend(ContextImpl* c, uint8_t* p, const uint8_t rgba[4]) {
  const int ri = c->bgr ? 2 : 0, bi = c->bgr ? 0 : 2;
  if (rgba[3] == 255) {
    p[ri] = rgba[0], p[1] = rgba[1], p[bi] = rgba[2], p[3] = 255;
    return;
  }
  const int a = rgba[3];
  auto mix = [a](int src, int dst) { return static_cast<uint8_t>((src * a + dst * (255 - a) + 127) / 255); };
  p[ri] = mix(rgba[0], p[ri]), p[1] = mix(rgba[1], p[1]), p[bi] = mix(rgba[2], p[bi]);
  p[3] = static_cast<uint8_t>(std::min(255, a + p[3] * (255 - a) / 255));
}

void to_bytes(const Color& color, uint8_t out[4]) {
  auto byte = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  out[0] = byte(color.r), out[1] = byte(color.g), out[2] = byte(color.b), out[3] = byte(color.a);
}

// Pixel columns (or rows, in context coordinates) whose centres lie in [a, b).
std::pair<long, long> centre_span(double a, double b, long limit) {
  return {std::clamp(static_cast<long>(std::ceil(a - 0.5)), 0L, limit),
          std::clamp(static_cast<long>(std::ceil(b - 0.5)), 0L, limit)};
}

// Even-odd scanline fill of the current subpaths.
void fill_path(ContextImpl* c, const Color& color) {
  uint8_t rgba[4];
  to_bytes(color, rgba);
  std::vector<double> crossings;
  for (long row = 0; row < static_cast<long>(c->height); ++row) {
    const double y = row + 0.5;  // context coordinates of this row's centres
    crossings.clear();
    for (const auto& path : c->subpaths) {
      for (size_t i = 0; i < path.size(); ++i) {
        const CGPoint a = path[i], b = path[(i + 1) % path.size()];
        if ((a.y <= y) == (b.y <= y)) continue;
        crossings.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
      }
    }
    std::sort(crossings.begin(), crossings.end());
    const long memoryRow = static_cast<long>(c->height) - 1 - row;
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
      const auto [x0, x1] = centre_span(crossings[i], crossings[i + 1], static_cast<long>(c->width));
      for (long x = x0; x < x1; ++x) blend(c, pixel(c, x, memoryRow), rgba);
    }
  }
}

double distance_to_segment(CGPoint p, CGPoint a, CGPoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

void stroke_path(ContextImpl* c, const Color& color) {
  uint8_t rgba[4];
  to_bytes(color, rgba);
  const double half = std::max(c->lineWidth, 0.0) / 2;
  for (size_t s = 0; s < c->subpaths.size(); ++s) {
    const auto& path = c->subpaths[s];
    const size_t segments = c->closed[s] ? path.size() : (path.empty() ? 0 : path.size() - 1);
    for (size_t i = 0; i < segments; ++i) {
      const CGPoint a = path[i], b = path[(i + 1) % path.size()];
      const auto [x0, x1] = centre_span(std::min(a.x, b.x) - half, std::max(a.x, b.x) + half + 1, static_cast<long>(c->width));
      const auto [y0, y1] = centre_span(std::min(a.y, b.y) - half, std::max(a.y, b.y) + half + 1, static_cast<long>(c->height));
      for (long y = y0; y < y1; ++y)
        for (long x = x0; x < x1; ++x)
          if (distance_to_segment({x + 0.5, y + 0.5}, a, b) <= half)
            blend(c, pixel(c, x, static_cast<long>(c->height) - 1 - y), rgba);
    }
  }
}

}  // namespace

CGColorSpaceRef CGColorSpaceCreateWithName(CFStringRef name) {
  if (macsim::fault_point("CGColorSpaceCreateWithName").is_null()) return nullptr;
  if (!name || (!CFEqual(name, kCGColorSpaceSRGB) && !CFEqual(name, kCGColorSpaceDisplayP3))) return nullptr;
  return new ColorSpaceImpl;
}

CGColorSpaceRef CGColorSpaceCreateDeviceRGB() { return new ColorSpaceImpl; }

void CGColorSpaceRelease(CGColorSpaceRef space) {
  if (space) CFRelease(space);
}

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef space, uint32_t bitmapInfo) {
  if (macsim::fault_point("CGBitmapContextCreate").is_null()) return nullptr;
  if (!space || width == 0 || height == 0 || bitsPerComponent != 8) return nullptr;
  if (width > SIZE_MAX / 4 / height || bytesPerRow < width * 4) return nullptr;
  const uint32_t alpha = bitmapInfo & kCGBitmapAlphaInfoMask, order = bitmapInfo & kCGBitmapByteOrderMask;
  const bool alphaLast = alpha == kCGImageAlphaNoneSkipLast || alpha == kCGImageAlphaPremultipliedLast;
  const bool alphaFirst = alpha == kCGImageAlphaNoneSkipFirst || alpha == kCGImageAlphaPremultipliedFirst;
  bool bgr;
  if (alphaLast && (order == kCGBitmapByteOrderDefault || order == kCGBitmapByteOrder32Big))
    bgr = false;
  else if (alphaFirst && order == kCGBitmapByteOrder32Little)
    bgr = true;
  else
    return nullptr;
  auto* context = new ContextImpl;
  context->width = width, context->height = height, context->bytesPerRow = bytesPerRow, context->bgr = bgr;
  if (data) {
    context->data = static_cast<uint8_t*>(data);
  } else {
    context->owned.assign(bytesPerRow * height, 0);
    context->data = context->owned.data();
  }
  return context;
}

void CGContextRelease(CGContextRef context) {
  if (context) CFRelease(context);
}

void* CGBitmapContextGetData(CGContextRef c) { return as_context(c, "CGBitmapContextGetData")->data; }
size_t CGBitmapContextGetWidth(CGContextRef c) { return as_context(c, "CGBitmapContextGetWidth")->width; }
size_t CGBitmapContextGetHeight(CGContextRef c) { return as_context(c, "CGBitmapContextGetHeight")->height; }
size_t CGBitmapContextGetBytesPerRow(CGContextRef c) { return as_context(c, "CGBitmapContextGetBytesPerRow")->bytesPerRow; }

CGImageRef CGBitmapContextCreateImage(CGContextRef context) {
  ContextImpl* c = as_context(context, "CGBitmapContextCreateImage");
  auto* image = new macsim::CGImageImpl(c->width, c->height, false);
  for (size_t y = 0; y < c->height; ++y) {
    const uint8_t* src = c->data + y * c->bytesPerRow;
    uint8_t* dst = image->pixels.data() + y * image->bytesPerRow;
    for (size_t x = 0; x < c->width; ++x, src += 4, dst += 4) {
      dst[0] = c->bgr ? src[2] : src[0], dst[1] = src[1], dst[2] = c->bgr ? src[0] : src[2], dst[3] = src[3];
    }
  }
  return image;
}

void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef imageRef) {
  macsim::fault_point("CGContextDrawImage");
  ContextImpl* c = as_context(context, "CGContextDrawImage");
  if (!imageRef || CGRectIsEmpty(rect)) return;
  const macsim::CGImageImpl* image = macsim::as_image(imageRef, "CGContextDrawImage");
  const long W = static_cast<long>(c->width), H = static_cast<long>(c->height);
  const double x0 = CGRectGetMinX(rect), y0 = CGRectGetMinY(rect), w = CGRectGetWidth(rect), h = CGRectGetHeight(rect);
  const auto [col0, col1] = centre_span(x0, x0 + w, W);
  const auto [row0, row1] = centre_span(y0, y0 + h, H);  // context rows, y up
  if (col0 >= col1 || row0 >= row1) return;

  // Source column of each destination column, by nearest pixel centre.
  std::vector<size_t> sourceColumn(static_cast<size_t>(col1 - col0));
  for (long x = col0; x < col1; ++x) {
    const double u = (x + 0.5 - x0) / w * static_cast<double>(image->width);
    sourceColumn[x - col0] = std::min(image->width - 1, static_cast<size_t>(std::max(0.0, u)));
  }
  const bool identityColumns = col0 == 0 && col1 == W && image->width == c->width &&
                               std::all_of(sourceColumn.begin(), sourceColumn.end(), [i = size_t(0)](size_t s) mutable { return s == i++; });
  for (long row = row0; row < row1; ++row) {
    const double v = (y0 + h - (row + 0.5)) / h * static_cast<double>(image->height);  // from the image's top
    const size_t sourceRow = std::min(image->height - 1, static_cast<size_t>(std::max(0.0, v)));
    const uint8_t* src = image->pixels.data() + sourceRow * image->bytesPerRow;
    uint8_t* dst = pixel(c, col0, H - 1 - row);
    if (image->opaque && !c->bgr && identityColumns) {
      std::memcpy(dst, src, c->width * 4);
      continue;
    }
    if (image->opaque && !c->bgr) {
      // Whole pixels move as 32-bit words: the gather is the scaling.
      for (size_t i = 0; i < sourceColumn.size(); ++i) {
        uint32_t word;
        std::memcpy(&word, src + sourceColumn[i] * 4, 4);
        std::memcpy(dst + i * 4, &word, 4);
      }
      continue;
    }
    for (size_t i = 0; i < sourceColumn.size(); ++i) blend(c, dst + i * 4, src + sourceColumn[i] * 4);
  }
}

void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
  as_context(c, "CGContextSetRGBFillColor")->fill = {r, g, b, a};
}
void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
  as_context(c, "CGContextSetRGBStrokeColor")->stroke = {r, g, b, a};
}
void CGContextSetLineWidth(CGContextRef c, CGFloat width) { as_context(c, "CGContextSetLineWidth")->lineWidth = width; }

void CGContextFillRect(CGContextRef context, CGRect rect) {
  ContextImpl* c = as_context(context, "CGContextFillRect");
  if (CGRectIsEmpty(rect)) return;
  uint8_t rgba[4];
  to_bytes(c->fill, rgba);
  const auto [x0, x1] = centre_span(CGRectGetMinX(rect), CGRectGetMaxX(rect), static_cast<long>(c->width));
  const auto [y0, y1] = centre_span(CGRectGetMinY(rect), CGRectGetMaxY(rect), static_cast<long>(c->height));
  for (long y = y0; y < y1; ++y)
    for (long x = x0; x < x1; ++x) blend(c, pixel(c, x, static_cast<long>(c->height) - 1 - y), rgba);
}

void CGContextBeginPath(CGContextRef context) {
  ContextImpl* c = as_context(context, "CGContextBeginPath");
  c->subpaths.clear();
  c->closed.clear();
}

void CGContextMoveToPoint(CGContextRef context, CGFloat x, CGFloat y) {
  ContextImpl* c = as_context(context, "CGContextMoveToPoint");
  c->subpaths.push_back({{x, y}});
  c->closed.push_back(false);
}

void CGContextAddLineToPoint(CGContextRef context, CGFloat x, CGFloat y) {
  ContextImpl* c = as_context(context, "CGContextAddLineToPoint");
  if (c->subpaths.empty()) return CGContextMoveToPoint(context, x, y);
  c->subpaths.back().push_back({x, y});
}

void CGContextClosePath(CGContextRef context) {
  ContextImpl* c = as_context(context, "CGContextClosePath");
  if (!c->closed.empty()) c->closed.back() = true;
}

void CGContextDrawPath(CGContextRef context, CGPathDrawingMode mode) {
  ContextImpl* c = as_context(context, "CGContextDrawPath");
  if (mode == kCGPathFill || mode == kCGPathEOFill || mode == kCGPathFillStroke) fill_path(c, c->fill);
  if (mode == kCGPathStroke || mode == kCGPathFillStroke) stroke_path(c, c->stroke);
  c->subpaths.clear();  // drawing consumes the path, as on the platform
  c->closed.clear();
}
