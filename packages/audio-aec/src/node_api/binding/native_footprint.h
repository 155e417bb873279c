#pragma once
// How much native memory an instance of a class holds, as reported to the JavaScript engine
// when the instance is built. The engine sees only a small wrapper object otherwise and would
// let thousands of dropped nodes pile up before collecting any. A class whose native object
// owns large buffers specialises this with their size.
#include <cstddef>

namespace sonalith::binding {

template <class Native>
struct NativeFootprint {
  static size_t bytes(const Native&) { return sizeof(Native); }
};

}  // namespace sonalith::binding
