// Framework exceptions (NSException) must not cross into Node-API or a run loop: a guarded call
// turns one into a diagnostic line and the caller's neutral result.
#pragma once

#include <utility>

#include "framepump_state.h"
#include "macsim/exception.h"

template <class Fallback, class Body>
auto guard_framework_call(const char* what, Fallback&& fallback, Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const macsim::NSException& e) {
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Exception in %s: %s (%s)", what, e.reason().c_str(), e.name().c_str());
    return std::forward<Fallback>(fallback)();
  }
}
