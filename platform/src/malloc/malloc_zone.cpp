// The default malloc zone over the C library's allocator, with a fault point for allocation
// failure.
#include <cstdlib>

#include "macsim/faults.h"
#include "macsim/malloc.h"

struct _malloc_zone_t {};

malloc_zone_t* malloc_default_zone(void) {
  static malloc_zone_t zone;
  return &zone;
}

void* malloc_zone_malloc(malloc_zone_t*, size_t size) {
  if (macsim::fault_point("malloc_zone_malloc").is_null()) return nullptr;
  return std::malloc(size);
}

void malloc_zone_free(malloc_zone_t*, void* ptr) { std::free(ptr); }
