// NSImage and NSCursor, and the system cursor of the simulated session.
#include <mutex>

#include "../coregraphics/cg_image.h"
#include "macsim/appkit.h"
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

NSImage::NSImage(NSSize size, size_t pixelWidth, size_t pixelHeight, std::vector<uint8_t> rgba)
    : size_(size), pixelWidth_(pixelWidth), pixelHeight_(pixelHeight), rgba_(std::move(rgba)) {
  rgba_.resize(pixelWidth_ * pixelHeight_ * 4, 0);
}

CGImageRef NSImage::CGImageForProposedRect(NSRect*, const void*, const void*) const {
  if (macsim::fault_point("NSImage.CGImageForProposedRect").is_null()) return nullptr;
  if (pixelWidth_ == 0 || pixelHeight_ == 0) return nullptr;
  auto* image = new macsim::CGImageImpl(pixelWidth_, pixelHeight_, false);
  image->pixels = rgba_;
  return image;
}

NSCursor::NSCursor(std::string name, std::shared_ptr<NSImage> image, NSPoint hotSpot)
    : name_(std::move(name)), image_(std::move(image)), hotSpot_(hotSpot) {}

std::shared_ptr<NSCursor> NSCursor::currentSystemCursor() {
  macsim::fault_point("NSCursor.currentSystemCursor");
  std::lock_guard lock(cursor_state().mutex);
  return cursor_state().current;
}

namespace macsim {
void set_system_cursor(std::shared_ptr<NSCursor> cursor) {
  std::lock_guard lock(cursor_state().mutex);
  cursor_state().current = std::move(cursor);
}
}  // namespace macsim
