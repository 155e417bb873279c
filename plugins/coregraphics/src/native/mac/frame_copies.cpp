#include "frame_copies.h"

#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "macsim/malloc.h"

namespace {

// Enough for the copies of a few streams in flight; larger backlogs go back to the system.
constexpr size_t kMaxIdleCopies = 4;

struct Recycler {
  std::mutex mutex;
  std::vector<std::pair<uint8_t*, size_t>> idle;
};

Recycler& recycler() {
  static auto* r = new Recycler;  // never destroyed: copies may be released during process exit
  return *r;
}

}  // namespace

uint8_t* acquire_frame_copy(size_t bytes) {
  {
    auto& r = recycler();
    std::lock_guard lock(r.mutex);
    for (auto it = r.idle.rbegin(); it != r.idle.rend(); ++it) {
      if (it->second != bytes) continue;
      uint8_t* copy = it->first;
      r.idle.erase(std::next(it).base());
      return copy;
    }
  }
  return static_cast<uint8_t*>(malloc_zone_malloc(malloc_default_zone(), bytes));
}

void release_frame_copy(uint8_t* copy, size_t bytes) {
  if (!copy) return;
  uint8_t* evicted = nullptr;
  {
    auto& r = recycler();
    std::lock_guard lock(r.mutex);
    if (r.idle.size() == kMaxIdleCopies) {
      evicted = r.idle.front().first;
      r.idle.erase(r.idle.begin());
    }
    r.idle.emplace_back(copy, bytes);
  }
  if (evicted) malloc_zone_free(malloc_default_zone(), evicted);
}
