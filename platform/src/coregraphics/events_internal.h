// The layout of CGEvent, shared by the CoreGraphics sources only.
#pragma once

#include "macsim/coregraphics.h"

namespace macsim {

struct EventImpl final : CGEvent {
  EventImpl() : CGEvent(event_type_id_for_ctor()) {}
  CGEventType type = kCGEventNull;
  CGPoint location{0, 0};
  int64_t keyCode = 0;
  CGEventFlags flags = 0;

 private:
  static CFTypeID event_type_id_for_ctor();
};

CFTypeID event_type_id();
EventImpl* as_event(CGEventRef event, const char* caller);
inline CFTypeID EventImpl::event_type_id_for_ctor() { return event_type_id(); }

}  // namespace macsim
