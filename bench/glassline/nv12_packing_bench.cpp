// NV12 packing of one frame (the visible rows of both planes of a padded 420 buffer into one tight
// buffer) against FFmpeg's plane copy of the same planes, at 1080p and 4K. Both read the same
// source planes and write the same destination, which rotates through more memory than the caches
// hold, as a stream's Buffer and pixel buffers do.
//
//   build/benchmarks/glassline_packing_bench
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/imgutils.h>
}

#include <vector>

#include "frame_geometry.h"

namespace {

constexpr size_t kRowAlignment = 64;
constexpr int kRotation = 4;  // source/destination sets cycled through, beyond the last-level cache

struct Planes {
  int width, height;
  size_t lumaStride, chromaStride;
  std::vector<std::vector<uint8_t>> luma, chroma, out;

  Planes(int w, int h) : width(w), height(h) {
    lumaStride = (static_cast<size_t>(w) + kRowAlignment - 1) / kRowAlignment * kRowAlignment + kRowAlignment;
    chromaStride = lumaStride;
    for (int i = 0; i < kRotation; ++i) {
      luma.emplace_back(lumaStride * h, static_cast<uint8_t>(i));
      chroma.emplace_back(chromaStride * (h / 2), static_cast<uint8_t>(i + 1));
      out.emplace_back(*packed_nv12_size(w, h));
    }
  }
};

void BM_PackNv12(benchmark::State& state) {
  Planes p(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  int i = 0;
  for (auto _ : state) {
    const FrameData frame{p.luma[i].data(), p.lumaStride, p.chroma[i].data(), p.chromaStride, 0, 0,
                          static_cast<uint64_t>(p.width), static_cast<uint64_t>(p.height)};
    pack_nv12(frame, p.out[i].data());
    benchmark::DoNotOptimize(p.out[i].data());
    i = (i + 1) % kRotation;
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(p.out[0].size()));
}

void BM_AvImageCopyPlane(benchmark::State& state) {
  Planes p(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  int i = 0;
  for (auto _ : state) {
    uint8_t* out = p.out[i].data();
    av_image_copy_plane(out, p.width, p.luma[i].data(), static_cast<int>(p.lumaStride), p.width, p.height);
    av_image_copy_plane(out + static_cast<size_t>(p.width) * p.height, p.width, p.chroma[i].data(),
                        static_cast<int>(p.chromaStride), p.width, p.height / 2);
    benchmark::DoNotOptimize(out);
    i = (i + 1) % kRotation;
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(p.out[0].size()));
}

BENCHMARK(BM_PackNv12)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AvImageCopyPlane)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

}  // namespace
