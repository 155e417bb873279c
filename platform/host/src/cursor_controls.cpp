// host.cursor: the cursor the system shows.
//   cursor.set(null)                            no cursor
//   cursor.set({ standard: 'IBeamCursor' })     one of AppKit's standard cursors, by selector name
//   cursor.set({ width, height, hotSpot: [x, y], className, withoutImage, representations, ... })
//       a cursor of class `className` (default "NSCursor") whose image is width x height points
//       (default 16 x 16; 0 allowed) with hot spot `hotSpot` (default [0, 0]); withoutImage: no image.
//       representations (in order; [] for an image without any):
//         { kind: 'bitmap', scale, pixelsWide, pixelsHigh, color: [r, g, b, a], pixels: Buffer }
//             pixels are straight RGBA rows top to bottom; otherwise filled with `color`;
//             the pixel size defaults to the point size x scale (default 1)
//         { kind: 'custom', color, quadrants: [tl, tr, bl, br] }   a resolution-independent one
//       Without `representations`: one bitmap from the top-level scale, color and pixels.
//   cursor.tiff() -> Buffer | null   the TIFF representation of the shown cursor's image
#include <algorithm>
#include <array>
#include <cmath>

#include "controls.h"
#include "macsim/appkit_cursor.h"

namespace {

using macsim_host::throw_type_error;

constexpr double kMaxPixels = 1024;

bool number_at(Napi::Object o, const char* key, double fallback, double& out) {
  Napi::Value v = o.Get(key);
  if (v.IsUndefined()) {
    out = fallback;
    return true;
  }
  if (!v.IsNumber()) return false;
  out = v.As<Napi::Number>().DoubleValue();
  return std::isfinite(out);
}

bool color_of(Napi::Value value, macsim::PixelRGBA& out) {
  if (value.IsUndefined()) return true;
  if (!value.IsArray() || value.As<Napi::Array>().Length() != 4) return false;
  uint8_t c[4];
  for (uint32_t i = 0; i < 4; ++i) {
    Napi::Value v = value.As<Napi::Array>().Get(i);
    if (!v.IsNumber()) return false;
    c[i] = static_cast<uint8_t>(std::clamp(v.As<Napi::Number>().Int32Value(), 0, 255));
  }
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

// A bitmap representation of `details` for an image of `size` points; nullptr after a TypeError.
std::shared_ptr<NSImageRep> bitmap_rep(Napi::Env env, Napi::Object details, NSSize size) {
  double scale, wide, high;
  if (!number_at(details, "scale", 1, scale) || !(scale > 0)) return throw_type_error(env, "scale must be positive"), nullptr;
  if (!number_at(details, "pixelsWide", std::round(size.width * scale), wide) ||
      !number_at(details, "pixelsHigh", std::round(size.height * scale), high) || wide < 1 || high < 1 ||
      wide > kMaxPixels || high > kMaxPixels || wide != std::floor(wide) || high != std::floor(high))
    return throw_type_error(env, "a bitmap representation needs 1 to 1024 whole pixels each way"), nullptr;
  const auto w = static_cast<size_t>(wide), h = static_cast<size_t>(high);
  std::vector<uint8_t> rgba(w * h * 4);
  Napi::Value pixels = details.Get("pixels");
  if (pixels.IsBuffer()) {
    auto buffer = pixels.As<Napi::Buffer<uint8_t>>();
    if (buffer.Length() != rgba.size()) return throw_type_error(env, "pixels must hold pixelsWide x pixelsHigh x 4 bytes"), nullptr;
    std::copy(buffer.Data(), buffer.Data() + buffer.Length(), rgba.begin());
  } else {
    macsim::PixelRGBA c{0, 0, 0, 255};
    if (!color_of(details.Get("color"), c)) return throw_type_error(env, "color must be [r, g, b, a]"), nullptr;
    for (size_t i = 0; i < w * h; ++i) {
      rgba[i * 4] = c.r, rgba[i * 4 + 1] = c.g, rgba[i * 4 + 2] = c.b, rgba[i * 4 + 3] = c.a;
    }
  }
  auto rep = std::make_shared<NSBitmapImageRep>(static_cast<NSInteger>(w), static_cast<NSInteger>(h), 4,
                                                static_cast<NSInteger>(w * 4), NSBitmapFormatAlphaNonpremultiplied,
                                                NSDeviceRGBColorSpace, std::move(rgba));
  rep->setSize(size);
  return rep;
}

std::shared_ptr<NSImageRep> custom_rep(Napi::Env env, Napi::Object details, NSSize size) {
  macsim::PixelRGBA quadrants[4];
  macsim::PixelRGBA color{0, 0, 0, 255};
  if (!color_of(details.Get("color"), color)) return throw_type_error(env, "color must be [r, g, b, a]"), nullptr;
  std::fill(std::begin(quadrants), std::end(quadrants), color);
  Napi::Value q = details.Get("quadrants");
  if (!q.IsUndefined()) {
    if (!q.IsArray() || q.As<Napi::Array>().Length() != 4)
      return throw_type_error(env, "quadrants must be four colours"), nullptr;
    for (uint32_t i = 0; i < 4; ++i)
      if (!color_of(q.As<Napi::Array>().Get(i), quadrants[i])) return throw_type_error(env, "color must be [r, g, b, a]"), nullptr;
  }
  std::array<macsim::PixelRGBA, 4> colors{quadrants[0], quadrants[1], quadrants[2], quadrants[3]};
  return std::make_shared<NSCustomImageRep>(size, [colors, size](NSPoint p) {
    const int right = p.x >= size.width / 2, bottom = p.y >= size.height / 2;
    return colors[static_cast<size_t>(bottom * 2 + right)];
  });
}

Napi::Value set_cursor(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || info[0].IsNull() || info[0].IsUndefined()) {
    macsim::set_system_cursor(nullptr);
    return env.Undefined();
  }
  if (!info[0].IsObject()) return throw_type_error(env, "cursor must be an object or null");
  Napi::Object o = info[0].As<Napi::Object>();
  if (o.Get("standard").IsString()) {
    auto cursor = macsim::standard_cursor_named(o.Get("standard").As<Napi::String>().Utf8Value());
    if (!cursor) return throw_type_error(env, "no standard cursor of that name");
    macsim::set_system_cursor(std::move(cursor));
    return env.Undefined();
  }
  double width, height, scale;
  if (!number_at(o, "width", 16, width) || !number_at(o, "height", 16, height) || !number_at(o, "scale", 1, scale) ||
      width < 0 || height < 0 || !(scale > 0) || width * scale > kMaxPixels || height * scale > kMaxPixels)
    return throw_type_error(env, "cursor size must be 0 to 1024 pixels each way");
  const NSSize size{width, height};
  NSPoint hot{0, 0};
  Napi::Value hotSpot = o.Get("hotSpot");
  if (!hotSpot.IsUndefined()) {
    double xy[2];
    if (!macsim_host::number_list(hotSpot, 2, xy)) return throw_type_error(env, "hotSpot must be [x, y]");
    hot = {xy[0], xy[1]};
  }
  const std::string className = o.Get("className").IsString() ? o.Get("className").As<Napi::String>().Utf8Value() : "NSCursor";

  std::shared_ptr<NSImage> image;
  if (!o.Get("withoutImage").ToBoolean()) {
    image = std::make_shared<NSImage>(size);
    Napi::Value reps = o.Get("representations");
    if (reps.IsUndefined()) {
      auto rep = bitmap_rep(env, o, size);
      if (!rep) return env.Undefined();
      image->addRepresentation(std::move(rep));
    } else {
      if (!reps.IsArray()) return throw_type_error(env, "representations must be an array");
      Napi::Array list = reps.As<Napi::Array>();
      for (uint32_t i = 0; i < list.Length(); ++i) {
        if (!list.Get(i).IsObject()) return throw_type_error(env, "a representation must be an object");
        Napi::Object details = list.Get(i).As<Napi::Object>();
        Napi::Value kind = details.Get("kind");
        const std::string k = kind.IsString() ? kind.As<Napi::String>().Utf8Value() : "bitmap";
        if (k != "bitmap" && k != "custom") return throw_type_error(env, "kind must be 'bitmap' or 'custom'");
        auto rep = k == "bitmap" ? bitmap_rep(env, details, size) : custom_rep(env, details, size);
        if (!rep) return env.Undefined();
        image->addRepresentation(std::move(rep));
      }
    }
  }
  macsim::set_system_cursor(std::make_shared<NSCursor>(std::move(image), hot, className));
  return env.Undefined();
}

// The TIFF representation of the shown cursor's image, so tests can check a hash against bytes they
// hold. It goes through the facade (and its fault points) like any reading of the cursor.
Napi::Value shown_tiff(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  const auto cursor = NSCursor::currentSystemCursor();
  const auto image = cursor ? cursor->image() : nullptr;
  if (!image) return env.Null();
  const auto tiff = image->TIFFRepresentation();
  if (!tiff) return env.Null();
  return Napi::Buffer<uint8_t>::Copy(env, CFDataGetBytePtr(tiff.get()), static_cast<size_t>(CFDataGetLength(tiff.get())));
}

void install(Napi::Env env, Napi::Object cursor) {
  cursor.Set("set", Napi::Function::New(env, set_cursor));
  cursor.Set("tiff", Napi::Function::New(env, shown_tiff));
}

const bool g_registered = macsim_host::register_controls("cursor", install);

}  // namespace
