// pointerscope's engine per call, for a standard and a custom cursor, with the standard cursors'
// TIFF encodings kept (what the addon does) and made afresh on every call; and the cost of the
// image encodings. Before measuring, every PNG the engine makes of the test cursors must decode
// with libpng to the pixels it came from, or the program fails.
//
//   build/out/pointerscope_bench [--benchmark_min_time=0.2s]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cursor_classification.h"
#include "cursor_geometry.h"
#include "macsim/accessibility.h"
#include "macsim/world.h"
#include "png_check.h"

namespace {

using pointerscope::StandardCursorMatcher;

macsim::PixelRGBA Pattern(long x, long y) {
  return {static_cast<uint8_t>(x * 3), static_cast<uint8_t>(y * 5), static_cast<uint8_t>((x ^ y) & 0xff),
          static_cast<uint8_t>((x + y) % 3 == 0 ? 0 : 255)};
}

std::shared_ptr<NSBitmapImageRep> PatternBitmap(NSSize points, long wide, long high) {
  std::vector<uint8_t> rgba(static_cast<size_t>(wide * high * 4));
  for (long y = 0; y < high; ++y)
    for (long x = 0; x < wide; ++x) {
      const auto c = Pattern(x, y);
      uint8_t* p = rgba.data() + (y * wide + x) * 4;
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  auto rep = std::make_shared<NSBitmapImageRep>(wide, high, 4, wide * 4, NSBitmapFormatAlphaNonpremultiplied,
                                                NSDeviceRGBColorSpace, std::move(rgba));
  rep->setSize(points);
  return rep;
}

constexpr macsim::PixelRGBA kQuadrants[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {0, 0, 0, 0}};

struct ShownCursor {
  std::string name;
  std::function<void()> show;
  size_t pngWidth, pngHeight;
  std::vector<uint8_t> expected;  // straight RGBA of the PNG
};

std::vector<uint8_t> RepPixels(const NSBitmapImageRep& rep) {  // straight RGBA
  std::vector<uint8_t> out;
  for (long y = 0; y < rep.pixelsHigh(); ++y)
    for (long x = 0; x < rep.pixelsWide(); ++x) {
      const auto c = rep.colorAt((x + 0.5) / static_cast<double>(rep.pixelsWide()), (y + 0.5) / static_cast<double>(rep.pixelsHigh()));
      out.insert(out.end(), {c.r, c.g, c.b, c.a});
    }
  return out;
}

ShownCursor StandardShown(const char* name, std::shared_ptr<NSCursor> (*cursor)()) {
  const auto rep = std::dynamic_pointer_cast<NSBitmapImageRep>(cursor()->image()->representations().front());
  return {name, [cursor] { macsim::set_system_cursor(cursor()); }, static_cast<size_t>(rep->pixelsWide()),
          static_cast<size_t>(rep->pixelsHigh()), RepPixels(*rep)};
}

ShownCursor BitmapShown(std::string name, double points, double scale) {
  const long pixels = static_cast<long>(points * scale);
  auto rep = PatternBitmap({points, points}, pixels, pixels);
  return {std::move(name),
          [points, rep] {
            auto image = std::make_shared<NSImage>(NSSize{points, points});
            image->addRepresentation(rep);
            macsim::set_system_cursor(std::make_shared<NSCursor>(image, NSPoint{points / 2, points / 2}, "AppCursor"));
          },
          static_cast<size_t>(pixels), static_cast<size_t>(pixels), RepPixels(*rep)};
}

ShownCursor DrawnShown(std::string name, double points) {
  const auto n = static_cast<size_t>(points);
  std::vector<uint8_t> expected;
  for (size_t y = 0; y < n; ++y)
    for (size_t x = 0; x < n; ++x) {
      const auto c = kQuadrants[(y >= n / 2 ? 2 : 0) + (x >= n / 2 ? 1 : 0)];
      expected.insert(expected.end(), {c.r, c.g, c.b, c.a});
    }
  return {std::move(name),
          [points] {
            auto image = std::make_shared<NSImage>(NSSize{points, points});
            image->addRepresentation(std::make_shared<NSCustomImageRep>(NSSize{points, points}, [points](NSPoint p) {
              return kQuadrants[(p.y >= points / 2 ? 2 : 0) + (p.x >= points / 2 ? 1 : 0)];
            }));
            macsim::set_system_cursor(std::make_shared<NSCursor>(image, NSPoint{1, 1}, "AppCursor"));
          },
          n, n, std::move(expected)};
}

bool CheckEveryPng() {
  std::vector<ShownCursor> cursors;
  for (const auto& standard : pointerscope::kStandardCursors) cursors.push_back(StandardShown(standard.typeWord, standard.cursor));
  cursors.push_back(BitmapShown("custom 32 pt @2x", 32, 2));
  cursors.push_back(BitmapShown("custom 256 px", 256, 1));
  cursors.push_back(DrawnShown("drawn 32 pt", 32));
  cursors.push_back(DrawnShown("drawn 256 pt", 256));
  bool ok = true;
  for (const ShownCursor& c : cursors) {
    c.show();
    const std::string problem = pointerscope_bench::CheckShownCursorPng(c.pngWidth, c.pngHeight, c.expected);
    if (!problem.empty()) {
      std::fprintf(stderr, "PNG of %s: %s\n", c.name.c_str(), problem.c_str());
      ok = false;
    }
  }
  std::printf("PNG check: %zu cursor images decoded with libpng to their own pixels: %s\n", cursors.size(),
              ok ? "all equal" : "FAILED");
  return ok;
}

const std::vector<ShownCursor>& CallCursors() {
  static const auto* cursors = new std::vector<ShownCursor>{
      StandardShown("standard-first(arrow)", NSCursor::arrowCursor),
      StandardShown("standard-last(alias)", NSCursor::contextualMenuCursor),
      BitmapShown("custom-32pt@2x", 32, 2),
  };
  return *cursors;
}

void RateCounter(benchmark::State& state) {
  state.counters["calls/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void RegisterCalls() {
  struct Function {
    const char* name;
    std::function<void(StandardCursorMatcher&)> call;
  };
  static const Function functions[] = {
      {"getCurrentCursorType", [](StandardCursorMatcher& m) { benchmark::DoNotOptimize(pointerscope::getCurrentCursorType(m)); }},
      {"getCurrentCursorTypeWithHash", [](StandardCursorMatcher& m) { benchmark::DoNotOptimize(pointerscope::GetCurrentCursorTypeWithHash(m)); }},
      {"getCurrentCursorClassName", [](StandardCursorMatcher&) { benchmark::DoNotOptimize(pointerscope::GetCurrentCursorClassName()); }},
      {"getCurrentCursorInfo", [](StandardCursorMatcher& m) { benchmark::DoNotOptimize(pointerscope::GetCurrentCursorInfo(m)); }},
      {"getCurrentCursorImage", [](StandardCursorMatcher&) { benchmark::DoNotOptimize(pointerscope::GetCurrentCursorImage()); }},
  };
  for (const Function& f : functions) {
    for (const ShownCursor& cursor : CallCursors()) {
      for (const bool keep : {true, false}) {
        const bool usesMatcher = std::string(f.name) != "getCurrentCursorClassName" && std::string(f.name) != "getCurrentCursorImage";
        if (!keep && !usesMatcher) continue;
        const std::string name = std::string(f.name) + "/" + cursor.name + (usesMatcher ? (keep ? "/kept" : "/fresh") : "");
        benchmark::RegisterBenchmark(name.c_str(), [&f, &cursor, keep](benchmark::State& state) {
          StandardCursorMatcher matcher(keep);
          cursor.show();
          for (auto _ : state) f.call(matcher);
          RateCounter(state);
        });
      }
    }
  }
}

void RegisterEncodings() {
  struct Encoding {
    const char* name;
    ShownCursor cursor;
  };
  static const auto* encodings = new std::vector<Encoding>{
      {"png/bitmap-32pt@2x", BitmapShown("", 32, 2)},
      {"png/bitmap-256px", BitmapShown("", 256, 1)},
      {"png/drawn-32pt", DrawnShown("", 32)},
      {"png/drawn-256pt", DrawnShown("", 256)},
  };
  for (const Encoding& e : *encodings) {
    // The whole image export: bitmap choice (or drawing), PNG and base64.
    benchmark::RegisterBenchmark((std::string("getCurrentCursorImage/") + e.name).c_str(), [&e](benchmark::State& state) {
      e.cursor.show();
      for (auto _ : state) benchmark::DoNotOptimize(pointerscope::GetCurrentCursorImage());
      RateCounter(state);
    });
  }
  for (const double pixels : {64.0, 256.0}) {
    const auto rep = PatternBitmap({pixels, pixels}, static_cast<long>(pixels), static_cast<long>(pixels));
    const std::string size = std::to_string(static_cast<int>(pixels)) + "px";
    benchmark::RegisterBenchmark(("encode/png/" + size).c_str(), [rep](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(rep->representationUsingType(NSBitmapImageFileTypePNG, nullptr));
    });
    benchmark::RegisterBenchmark(("encode/tiff/" + size).c_str(), [rep](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(rep->TIFFRepresentation());
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  macsim::world().reset();
  macsim::permissions().setAccessibility(true);
  if (!CheckEveryPng()) return 1;
  RegisterCalls();
  RegisterEncodings();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
