// Byte buffers for frame bitmaps, kept in 64 KiB size classes so that a capture that keeps its size
// reuses the same memory frame after frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CoreGraphicsBufferPool {
 public:
  static constexpr size_t kClassGranularity = 65536;
  static constexpr size_t kMaxIdlePerClass = 5;

  // The class size of a request: n rounded up to a multiple of 64 KiB.
  static size_t sizeClass(size_t size);

  CoreGraphicsBufferPool() = default;
  CoreGraphicsBufferPool(const CoreGraphicsBufferPool&) = delete;
  CoreGraphicsBufferPool& operator=(const CoreGraphicsBufferPool&) = delete;
  // Frees the idle buffers; buffers still handed out stay their holders' to return or free.
  ~CoreGraphicsBufferPool();

  // A buffer of the request's class size, or nullptr when a new one is needed and memory cannot be
  // had (or the request is too large to round up).
  uint8_t* getBuffer(size_t size);
  // Gives a buffer back; `size` is the request size that obtained it.
  void returnBuffer(uint8_t* buffer, size_t size);
  // "activePools", "totalAllocated", "totalPooled", "totalReused" (the map's key order).
  std::map<std::string, size_t> getStats() const;

 private:
  mutable std::mutex lock_;
  std::map<size_t, std::vector<uint8_t*>> pools_;
  size_t allocated_ = 0;
  size_t reused_ = 0;
};

// The one pool of the process. Never destroyed: capture queues may still return buffers while the
// process exits.
extern CoreGraphicsBufferPool& globalBufferPool;
