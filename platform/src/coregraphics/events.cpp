// CGEvent: keyboard and pointer events with their type, location, key code and flags.
#include "events_internal.h"

#include "macsim/fatal.h"
#include "macsim/faults.h"

namespace macsim {

CFTypeID event_type_id() {
  static const CFTypeID id = cf_register_type("CGEvent");
  return id;
}

EventImpl* as_event(CGEventRef event, const char* caller) {
  if (!event || event->typeID() != event_type_id()) fatal("%s: not a CGEvent", caller);
  return static_cast<EventImpl*>(event);
}

}  // namespace macsim

using macsim::as_event;

CGEventRef CGEventCreate(CGEventSourceRef) {
  if (macsim::fault_point("CGEventCreate").is_null()) return nullptr;
  auto* event = new macsim::EventImpl;
  event->location = macsim::window_server().pointer();
  return event;
}

CGEventRef CGEventCreateKeyboardEvent(CGEventSourceRef, uint16_t virtualKey, bool keyDown) {
  auto* event = new macsim::EventImpl;
  event->type = keyDown ? kCGEventKeyDown : kCGEventKeyUp;
  event->keyCode = virtualKey;
  event->location = macsim::window_server().pointer();
  return event;
}

CGPoint CGEventGetLocation(CGEventRef event) { return as_event(event, "CGEventGetLocation")->location; }
CGEventType CGEventGetType(CGEventRef event) { return as_event(event, "CGEventGetType")->type; }
CGEventFlags CGEventGetFlags(CGEventRef event) { return as_event(event, "CGEventGetFlags")->flags; }
void CGEventSetFlags(CGEventRef event, CGEventFlags flags) { as_event(event, "CGEventSetFlags")->flags = flags; }

int64_t CGEventGetIntegerValueField(CGEventRef event, CGEventField field) {
  auto* e = as_event(event, "CGEventGetIntegerValueField");
  switch (field) {
    case kCGKeyboardEventKeycode: return e->keyCode;
    case kCGKeyboardEventAutorepeat: return 0;
    default: return 0;
  }
}
