// @autoreleasepool: nothing is autoreleased here, but the pool's scope is kept so that system code
// reads as on the platform and tests can check that pools are balanced.
#pragma once

#include "macsim/export.h"

namespace macsim {

class MACSIM_API AutoreleasePool {
 public:
  AutoreleasePool();
  ~AutoreleasePool();
  AutoreleasePool(const AutoreleasePool&) = delete;
  AutoreleasePool& operator=(const AutoreleasePool&) = delete;

  // Pools open on the calling thread.
  static int depth();
};

}  // namespace macsim
