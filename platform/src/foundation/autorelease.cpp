#include "macsim/autorelease.h"

namespace macsim {
namespace {
thread_local int t_depth = 0;
}

AutoreleasePool::AutoreleasePool() { ++t_depth; }
AutoreleasePool::~AutoreleasePool() { --t_depth; }
int AutoreleasePool::depth() { return t_depth; }

}  // namespace macsim
