// NSWindow's window-server ties: level, collection behaviour, mouse handling, order, frame,
// content rectangle and occlusion; and the host windows that tests and the demo make.
#include <algorithm>
#include <set>

#include "macsim/appkit_screen.h"
#include "macsim/appkit_window.h"

namespace {

CGRect primary_bounds() {
  const auto displays = macsim::window_server().displays();
  return displays.empty() ? CGRectZero : displays.front().bounds;
}

// True when some part of `target` is not covered by any of `covers`: the rectangles' edges cut
// the target into cells, and a cell is visible when no cover contains it.
bool partly_uncovered(CGRect target, const std::vector<CGRect>& covers) {
  if (CGRectIsEmpty(target)) return false;
  std::set<double> xs{CGRectGetMinX(target), CGRectGetMaxX(target)};
  std::set<double> ys{CGRectGetMinY(target), CGRectGetMaxY(target)};
  std::vector<CGRect> clipped;
  for (const CGRect& c : covers) {
    const CGRect part = CGRectIntersection(c, target);
    if (CGRectIsNull(part) || CGRectIsEmpty(part)) continue;
    clipped.push_back(part);
    xs.insert(CGRectGetMinX(part));
    xs.insert(CGRectGetMaxX(part));
    ys.insert(CGRectGetMinY(part));
    ys.insert(CGRectGetMaxY(part));
  }
  const std::vector<double> xv(xs.begin(), xs.end()), yv(ys.begin(), ys.end());
  for (size_t i = 0; i + 1 < xv.size(); ++i) {
    for (size_t j = 0; j + 1 < yv.size(); ++j) {
      const CGPoint centre{(xv[i] + xv[i + 1]) / 2, (yv[j] + yv[j + 1]) / 2};
      const bool covered = std::any_of(clipped.begin(), clipped.end(), [&](const CGRect& c) {
        return centre.x >= CGRectGetMinX(c) && centre.x <= CGRectGetMaxX(c) && centre.y >= CGRectGetMinY(c) &&
               centre.y <= CGRectGetMaxY(c);
      });
      if (!covered) return true;
    }
  }
  return false;
}

}  // namespace

NSWindow::NSWindow(bool onActiveSpace, CGWindowID number, CGFloat titleBarHeight)
    : onActiveSpace_(onActiveSpace), number_(number), titleBarHeight_(titleBarHeight) {}

NSWindowLevel NSWindow::level() const {
  std::lock_guard lock(mutex_);
  return level_;
}

void NSWindow::setLevel(NSWindowLevel level) {
  {
    std::lock_guard lock(mutex_);
    level_ = level;
  }
  if (number_)
    macsim::window_server().updateWindow(number_, [&](macsim::WindowSpec& w) { w.layer = static_cast<int32_t>(level); });
}

NSWindowCollectionBehavior NSWindow::collectionBehavior() const {
  std::lock_guard lock(mutex_);
  return collectionBehavior_;
}

void NSWindow::setCollectionBehavior(NSWindowCollectionBehavior behavior) {
  std::lock_guard lock(mutex_);
  collectionBehavior_ = behavior;
}

bool NSWindow::ignoresMouseEvents() const {
  std::lock_guard lock(mutex_);
  return ignoresMouseEvents_;
}

void NSWindow::setIgnoresMouseEvents(bool ignores) {
  std::lock_guard lock(mutex_);
  ignoresMouseEvents_ = ignores;
}

void NSWindow::orderBack(const void*) {
  if (number_) macsim::window_server().orderWindowBack(number_);
}

NSRect NSWindow::frame() const {
  const auto w = number_ ? macsim::window_server().window(number_) : std::nullopt;
  return w ? macsim::appkit_rect_from_global(w->bounds) : CGRectZero;
}

NSRect NSWindow::contentRectForFrameRect(NSRect frame) const {
  const CGFloat bar = std::min(titleBarHeight_, frame.size.height);
  return CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height - bar);
}

NSWindowOcclusionState NSWindow::occlusionState() const {
  if (!number_) return 0;
  const auto windows = macsim::window_server().windows();
  std::vector<CGRect> covers;
  for (const auto& w : windows) {
    if (w.id == number_) {
      if (!w.onScreen) return 0;
      return partly_uncovered(w.bounds, covers) ? NSWindowOcclusionState{NSWindowOcclusionStateVisible} : NSWindowOcclusionState{0};
    }
    if (w.onScreen && w.alpha > 0) covers.push_back(w.bounds);
  }
  return 0;
}

std::shared_ptr<NSScreen> NSWindow::screen() const {
  const auto w = number_ ? macsim::window_server().window(number_) : std::nullopt;
  if (!w) return nullptr;
  std::shared_ptr<NSScreen> best;
  double bestArea = 0;
  for (const auto& screen : NSScreen::screens()) {
    const CGRect part = CGRectIntersection(macsim::global_rect_from_appkit(screen->frame()), w->bounds);
    const double area = CGRectIsNull(part) ? 0 : part.size.width * part.size.height;
    if (area > bestArea) bestArea = area, best = screen;
  }
  return best;
}

namespace macsim {

NSRect appkit_rect_from_global(CGRect global) {
  const CGRect primary = primary_bounds();
  return CGRectMake(global.origin.x, CGRectGetMaxY(primary) - CGRectGetMaxY(global), global.size.width,
                    global.size.height);
}

CGRect global_rect_from_appkit(NSRect appkit) {
  const CGRect primary = primary_bounds();
  return CGRectMake(appkit.origin.x, CGRectGetMaxY(primary) - CGRectGetMaxY(appkit), appkit.size.width,
                    appkit.size.height);
}

HostWindow add_host_window(HostWindowSpec details) {
  const CGWindowID number = window_server().addWindow(details.server);
  auto window = std::make_shared<NSWindow>(true, number, details.titleBarHeight);
  window->setLevel(details.server.layer);
  const uintptr_t handle = register_view(std::make_shared<NSView>(window));
  return HostWindow{handle, number, window};
}

}  // namespace macsim
