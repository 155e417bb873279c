#include "buffer_pool.h"

#include "macsim/malloc.h"

CoreGraphicsBufferPool& globalBufferPool = *new CoreGraphicsBufferPool;

size_t CoreGraphicsBufferPool::sizeClass(size_t size) {
  if (size > SIZE_MAX - (kClassGranularity - 1)) return 0;
  return (size + kClassGranularity - 1) & ~(kClassGranularity - 1);
}

CoreGraphicsBufferPool::~CoreGraphicsBufferPool() {
  for (auto& [cls, idle] : pools_) {
    for (uint8_t* buffer : idle) malloc_zone_free(malloc_default_zone(), buffer);
  }
}

uint8_t* CoreGraphicsBufferPool::getBuffer(size_t size) {
  std::lock_guard guard(lock_);
  const size_t cls = sizeClass(size);
  auto& idle = pools_[cls];
  if (!idle.empty()) {
    uint8_t* buffer = idle.back();
    idle.pop_back();
    ++reused_;
    return buffer;
  }
  if (cls == 0 && size != 0) return nullptr;  // the request cannot be rounded up to a class
  auto* buffer = static_cast<uint8_t*>(malloc_zone_malloc(malloc_default_zone(), cls == 0 ? 1 : cls));
  if (buffer) ++allocated_;
  return buffer;
}

void CoreGraphicsBufferPool::returnBuffer(uint8_t* buffer, size_t size) {
  if (!buffer) return;
  std::lock_guard guard(lock_);
  auto& idle = pools_[sizeClass(size)];
  if (idle.size() < kMaxIdlePerClass)
    idle.push_back(buffer);
  else
    malloc_zone_free(malloc_default_zone(), buffer);
}

std::map<std::string, size_t> CoreGraphicsBufferPool::getStats() const {
  std::lock_guard guard(lock_);
  size_t pooled = 0;
  for (const auto& [cls, idle] : pools_) pooled += idle.size();
  return {{"totalAllocated", allocated_}, {"totalReused", reused_}, {"activePools", pools_.size()}, {"totalPooled", pooled}};
}
