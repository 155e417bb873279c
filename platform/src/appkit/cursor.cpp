// NSCursor and the system cursor of the simulated session.
#include <mutex>

#include "macsim/appkit_cursor.h"
#include "macsim/faults.h"
#include "macsim/world.h"

namespace {

struct CursorState {
  std::mutex mutex;
  std::shared_ptr<NSCursor> current;
};

CursorState& cursor_state() {
  static auto* s = new CursorState;  // leaked: read from capture threads until process exit
  return *s;
}

const bool g_reset_registered = macsim::world().addResetHook("system cursor", [] {
  std::lock_guard lock(cursor_state().mutex);
  cursor_state().current.reset();
});

}  // namespace

NSCursor::NSCursor(std::shared_ptr<NSImage> image, NSPoint hotSpot, std::string className)
    : image_(std::move(image)), hotSpot_(hotSpot), className_(std::move(className)) {}

std::shared_ptr<NSCursor> NSCursor::currentSystemCursor() {
  if (macsim::fault_point("NSCursor.currentSystemCursor").is_null()) return nullptr;
  std::shared_ptr<NSCursor> shown;
  {
    std::lock_guard lock(cursor_state().mutex);
    shown = cursor_state().current;
  }
  if (!shown) return nullptr;
  // The system hands out its own object: callers can only recognise a standard cursor by its image.
  auto image = shown->image();
  return std::make_shared<NSCursor>(image ? image->copy() : nullptr, shown->hotSpot(), shown->className());
}

namespace macsim {
void set_system_cursor(std::shared_ptr<NSCursor> cursor) {
  std::lock_guard lock(cursor_state().mutex);
  cursor_state().current = std::move(cursor);
}
}  // namespace macsim
