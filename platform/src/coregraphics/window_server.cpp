// The simulated window server: displays, windows in front-to-back order and the pointer.
#include <algorithm>
#include <mutex>

#include "macsim/coregraphics.h"
#include "macsim/world.h"

namespace macsim {
namespace {

struct ServerState {
  mutable std::mutex mutex;
  std::vector<DisplaySpec> displays;  // main display first
  std::vector<WindowSpec> windows;    // front to back
  CGDirectDisplayID nextDisplayId = 1;
  CGWindowID nextWindowId = 1;
  CGPoint pointer{0, 0};
  uint64_t generation = 0;
};

ServerState& state() {
  static auto* s = new ServerState;  // leaked: capture threads may read it during process exit
  return *s;
}

const bool g_reset_registered = world().addResetHook("window server", [] {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.displays.clear();
  s.windows.clear();
  s.nextDisplayId = 1;
  s.nextWindowId = 1;
  s.pointer = {0, 0};
  ++s.generation;
});

RGB derived_color(CGWindowID id) {
  // Distinct, mid-range base colours so that every quadrant variant differs from the others.
  const uint32_t h = id * 2654435761u;
  return RGB{static_cast<uint8_t>(32 + (h >> 8) % 64), static_cast<uint8_t>(32 + (h >> 16) % 64),
             static_cast<uint8_t>(32 + (h >> 24) % 64)};
}

void make_single_main(std::vector<DisplaySpec>& displays, size_t mainIndex) {
  for (size_t i = 0; i < displays.size(); ++i) displays[i].main = (i == mainIndex);
  if (mainIndex != 0 && mainIndex < displays.size()) std::rotate(displays.begin(), displays.begin() + mainIndex, displays.begin() + mainIndex + 1);
}

}  // namespace

RGB window_quadrant_color(RGB base, int quadrant) {
  switch (quadrant) {
    case 1: base.r ^= 0x80; break;
    case 2: base.g ^= 0x80; break;
    case 3: base.b ^= 0x80; break;
    default: break;
  }
  return base;
}

WindowServer& window_server() {
  static auto* server = new WindowServer;
  return *server;
}

CGDirectDisplayID WindowServer::addDisplay(DisplaySpec details) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (details.id == 0) details.id = s.nextDisplayId;
  s.nextDisplayId = std::max(s.nextDisplayId, details.id + 1);
  std::erase_if(s.displays, [&](const DisplaySpec& d) { return d.id == details.id; });
  const bool claimMain = details.main || s.displays.empty();
  s.displays.push_back(details);
  if (claimMain) make_single_main(s.displays, s.displays.size() - 1);
  ++s.generation;
  return details.id;
}

bool WindowServer::updateDisplay(CGDirectDisplayID id, const std::function<void(DisplaySpec&)>& change) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  for (size_t i = 0; i < s.displays.size(); ++i) {
    if (s.displays[i].id != id) continue;
    const bool wasMain = s.displays[i].main;
    change(s.displays[i]);
    s.displays[i].id = id;
    if (s.displays[i].main && !wasMain) make_single_main(s.displays, i);
    if (!s.displays[i].main && wasMain) s.displays[i].main = true;  // main moves only when another claims it
    ++s.generation;
    return true;
  }
  return false;
}

bool WindowServer::removeDisplay(CGDirectDisplayID id) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  const size_t removed = std::erase_if(s.displays, [&](const DisplaySpec& d) { return d.id == id; });
  if (removed && !s.displays.empty() && std::none_of(s.displays.begin(), s.displays.end(), [](auto& d) { return d.main; }))
    s.displays.front().main = true;
  ++s.generation;
  return removed > 0;
}

std::vector<DisplaySpec> WindowServer::displays() const {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.displays;
}

std::optional<DisplaySpec> WindowServer::display(CGDirectDisplayID id) const {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  for (const auto& d : s.displays)
    if (d.id == id) return d;
  return std::nullopt;
}

CGWindowID WindowServer::addWindow(WindowSpec details, bool atBack) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (details.id == 0) details.id = s.nextWindowId;
  s.nextWindowId = std::max(s.nextWindowId, details.id + 1);
  if (details.color == RGB{}) details.color = derived_color(details.id);
  std::erase_if(s.windows, [&](const WindowSpec& w) { return w.id == details.id; });
  const CGWindowID id = details.id;
  if (atBack)
    s.windows.push_back(std::move(details));
  else
    s.windows.insert(s.windows.begin(), std::move(details));
  ++s.generation;
  return id;
}

bool WindowServer::updateWindow(CGWindowID id, const std::function<void(WindowSpec&)>& change) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  for (auto& w : s.windows) {
    if (w.id != id) continue;
    change(w);
    w.id = id;
    if (w.color == RGB{}) w.color = derived_color(id);
    ++s.generation;
    return true;
  }
  return false;
}

bool WindowServer::removeWindow(CGWindowID id) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  const size_t removed = std::erase_if(s.windows, [&](const WindowSpec& w) { return w.id == id; });
  ++s.generation;
  return removed > 0;
}

bool WindowServer::raiseWindow(CGWindowID id) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  auto it = std::find_if(s.windows.begin(), s.windows.end(), [&](const WindowSpec& w) { return w.id == id; });
  if (it == s.windows.end()) return false;
  std::rotate(s.windows.begin(), it, it + 1);
  ++s.generation;
  return true;
}

bool WindowServer::orderWindowBack(CGWindowID id) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  auto it = std::find_if(s.windows.begin(), s.windows.end(), [&](const WindowSpec& w) { return w.id == id; });
  if (it == s.windows.end()) return false;
  WindowSpec moved = std::move(*it);
  s.windows.erase(it);
  // Front to back, layers descend: the window goes just before the first window of a lower layer.
  auto place = std::find_if(s.windows.begin(), s.windows.end(), [&](const WindowSpec& w) { return w.layer < moved.layer; });
  s.windows.insert(place, std::move(moved));
  ++s.generation;
  return true;
}

std::vector<WindowSpec> WindowServer::windows() const {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.windows;
}

std::optional<WindowSpec> WindowServer::window(CGWindowID id) const {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  for (const auto& w : s.windows)
    if (w.id == id) return w;
  return std::nullopt;
}

double WindowServer::scaleFor(CGRect rect) const {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  double best = 0, scale = s.displays.empty() ? 1.0 : s.displays.front().scale;
  for (const auto& d : s.displays) {
    if (!d.online) continue;
    const CGRect overlap = CGRectIntersection(d.bounds, rect);
    if (CGRectIsNull(overlap)) continue;
    const double area = overlap.size.width * overlap.size.height;
    if (area > best) best = area, scale = d.scale;
  }
  return scale;
}

void WindowServer::setPointer(CGPoint location) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.pointer = location;
}

CGPoint WindowServer::pointer() const {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.pointer;
}

uint64_t WindowServer::generation() const {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.generation;
}

}  // namespace macsim
