// Element handles for the accessibility facade's own files (observers hand fresh handles to their
// callbacks).
#pragma once

#include "macsim/accessibility.h"

namespace macsim {

// A new +1 handle for the element `id` of `pid`.
AXUIElementRef ax_new_element_handle(pid_t pid, AXElementId id);

}  // namespace macsim
