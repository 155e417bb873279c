// Malloc zones (malloc/malloc.h): the allocation entry points that code which must see an
// allocation fail (frame bitmaps and copies) goes through, so that tests can make one fail.
#pragma once

#include <cstddef>

#include "macsim/export.h"

extern "C" {

typedef struct _malloc_zone_t malloc_zone_t;

MACSIM_API malloc_zone_t* malloc_default_zone(void);
// nullptr when memory cannot be had.
MACSIM_API void* malloc_zone_malloc(malloc_zone_t* zone, size_t size);
MACSIM_API void malloc_zone_free(malloc_zone_t* zone, void* ptr);

}  // extern "C"
