// AppKit's standard cursors: each a black shape with a white outline, drawn once per process at 1x
// and 2x from the shape below (points, origin at the image's top-left corner, y down).
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "macsim/appkit_cursor.h"
#include "macsim/faults.h"

namespace {

using Shape = std::function<bool(double x, double y)>;

struct StandardCursorSpec {
  const char* selector;
  NSSize size;
  NSPoint hotSpot;
  Shape shape;
};

Shape rect(double x0, double y0, double x1, double y1) {
  return [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

// Even-odd point-in-polygon.
Shape polygon(std::vector<NSPoint> points) {
  return [points = std::move(points)](double x, double y) {
    bool inside = false;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      const NSPoint a = points[i], b = points[j];
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
  };
}

Shape any_of(std::vector<Shape> parts) {
  return [parts = std::move(parts)](double x, double y) {
    return std::any_of(parts.begin(), parts.end(), [&](const Shape& s) { return s(x, y); });
  };
}

Shape mirrored_x(Shape s, double width) { return [=](double x, double y) { return s(width - x, y); }; }
Shape mirrored_y(Shape s, double height) { return [=](double x, double y) { return s(x, height - y); }; }
Shape transposed(Shape s) { return [=](double x, double y) { return s(y, x); }; }

Shape arrow() { return polygon({{2, 2}, {2, 18}, {6, 14.5}, {9, 21}, {11.5, 20}, {8.5, 13.5}, {13.5, 13.5}}); }

Shape resize_left() {
  return any_of({polygon({{3, 8}, {9, 3}, {9, 13}}), rect(9, 6.5, 17, 9.5), rect(18, 2, 20, 14)});
}

Shape left_right_arrows() {
  return any_of({polygon({{2, 8}, {8, 3}, {8, 13}}), polygon({{22, 8}, {16, 3}, {16, 13}}), rect(8, 6.5, 16, 9.5)});
}

Shape ring_with_slash() {
  return [](double x, double y) {
    const double r = std::hypot(x - 10, y - 10);
    return (r > 6.5 && r < 9) || (r < 9 && std::abs((x - 10) - (y - 10)) / std::sqrt(2.0) < 1.3);
  };
}

Shape copy_badge() {
  return [](double x, double y) {
    const bool plus = (std::abs(x - 17) < 0.75 && std::abs(y - 17) < 3) || (std::abs(y - 17) < 0.75 && std::abs(x - 17) < 3);
    return std::hypot(x - 17, y - 17) < 5.5 && !plus;
  };
}

Shape menu_badge() {
  return [](double x, double y) {
    const bool inRect = x >= 13 && x < 22 && y >= 12 && y < 22;
    const bool stripe = x >= 14.5 && x < 20.5 && (std::fmod(y - 12, 3) >= 1.5);
    return inRect && !stripe;
  };
}

const std::vector<StandardCursorSpec>& specs() {
  static const auto* table = new std::vector<StandardCursorSpec>{
      {"arrowCursor", {16, 24}, {2, 2}, arrow()},
      {"IBeamCursor", {10, 20}, {5, 10}, any_of({rect(2, 1, 8, 2.5), rect(4.25, 1, 5.75, 19), rect(2, 17.5, 8, 19)})},
      {"pointingHandCursor", {20, 22}, {7, 1}, any_of({rect(6, 1, 9, 11), rect(4, 9, 17, 20), rect(1, 11, 5, 15)})},
      {"crosshairCursor", {22, 22}, {11, 11}, any_of({rect(1, 10, 21, 12), rect(10, 1, 12, 21)})},
      {"openHandCursor", {20, 20}, {10, 10},
       any_of({rect(4, 8, 16, 18), rect(4, 2, 6, 9), rect(7, 1, 9, 9), rect(10, 1, 12, 9), rect(13, 3, 15, 9),
               rect(1, 10, 4, 13)})},
      {"closedHandCursor", {20, 20}, {10, 10}, any_of({rect(4, 8, 16, 18), rect(4, 6, 16, 9)})},
      {"resizeLeftCursor", {24, 16}, {12, 8}, resize_left()},
      {"resizeRightCursor", {24, 16}, {12, 8}, mirrored_x(resize_left(), 24)},
      {"resizeUpCursor", {16, 24}, {8, 12}, transposed(resize_left())},
      {"resizeDownCursor", {16, 24}, {8, 12}, mirrored_y(transposed(resize_left()), 24)},
      {"resizeUpDownCursor", {16, 24}, {8, 12}, transposed(left_right_arrows())},
      {"resizeLeftRightCursor", {24, 16}, {12, 8}, left_right_arrows()},
      {"operationNotAllowedCursor", {20, 20}, {10, 10}, ring_with_slash()},
      {"dragCopyCursor", {24, 24}, {2, 2}, any_of({arrow(), copy_badge()})},
      {"contextualMenuCursor", {24, 24}, {2, 2}, any_of({arrow(), menu_badge()})},
  };
  return *table;
}

std::shared_ptr<NSBitmapImageRep> draw(const StandardCursorSpec& details, int scale) {
  const auto width = static_cast<long>(details.size.width) * scale, height = static_cast<long>(details.size.height) * scale;
  std::vector<uint8_t> inside(static_cast<size_t>(width * height));
  for (long y = 0; y < height; ++y)
    for (long x = 0; x < width; ++x)
      inside[static_cast<size_t>(y * width + x)] = details.shape((x + 0.5) / scale, (y + 0.5) / scale);
  // The outline: pixels within one point of the shape.
  auto near_shape = [&](long x, long y) {
    for (long dy = -scale; dy <= scale; ++dy)
      for (long dx = -scale; dx <= scale; ++dx) {
        const long nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < width && ny < height && inside[static_cast<size_t>(ny * width + nx)]) return true;
      }
    return false;
  };
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4), 0);
  for (long y = 0; y < height; ++y)
    for (long x = 0; x < width; ++x) {
      uint8_t* p = pixels.data() + (y * width + x) * 4;
      if (inside[static_cast<size_t>(y * width + x)]) {
        p[3] = 255;
      } else if (near_shape(x, y)) {
        p[0] = p[1] = p[2] = p[3] = 255;
      }
    }
  auto rep = std::make_shared<NSBitmapImageRep>(width, height, 4, width * 4, 0, NSCalibratedRGBColorSpace,
                                                std::move(pixels));
  rep->setSize(details.size);
  return rep;
}

const std::map<std::string, std::shared_ptr<NSCursor>>& standard_cursors() {
  // Leaked, as AppKit's are: they live as long as the process.
  static const auto* cursors = [] {
    auto* made = new std::map<std::string, std::shared_ptr<NSCursor>>;
    for (const StandardCursorSpec& details : specs()) {
      auto image = std::make_shared<NSImage>(details.size);
      image->addRepresentation(draw(details, 1));
      image->addRepresentation(draw(details, 2));
      (*made)[details.selector] = std::make_shared<NSCursor>(std::move(image), details.hotSpot);
    }
    return made;
  }();
  return *cursors;
}

std::shared_ptr<NSCursor> standard(const char* selector) {
  macsim::fault_point(std::string("NSCursor.") + selector);
  return standard_cursors().at(selector);
}

}  // namespace

std::shared_ptr<NSCursor> NSCursor::arrowCursor() { return standard("arrowCursor"); }
std::shared_ptr<NSCursor> NSCursor::IBeamCursor() { return standard("IBeamCursor"); }
std::shared_ptr<NSCursor> NSCursor::pointingHandCursor() { return standard("pointingHandCursor"); }
std::shared_ptr<NSCursor> NSCursor::crosshairCursor() { return standard("crosshairCursor"); }
std::shared_ptr<NSCursor> NSCursor::openHandCursor() { return standard("openHandCursor"); }
std::shared_ptr<NSCursor> NSCursor::closedHandCursor() { return standard("closedHandCursor"); }
std::shared_ptr<NSCursor> NSCursor::resizeLeftCursor() { return standard("resizeLeftCursor"); }
std::shared_ptr<NSCursor> NSCursor::resizeRightCursor() { return standard("resizeRightCursor"); }
std::shared_ptr<NSCursor> NSCursor::resizeUpCursor() { return standard("resizeUpCursor"); }
std::shared_ptr<NSCursor> NSCursor::resizeDownCursor() { return standard("resizeDownCursor"); }
std::shared_ptr<NSCursor> NSCursor::resizeUpDownCursor() { return standard("resizeUpDownCursor"); }
std::shared_ptr<NSCursor> NSCursor::resizeLeftRightCursor() { return standard("resizeLeftRightCursor"); }
std::shared_ptr<NSCursor> NSCursor::operationNotAllowedCursor() { return standard("operationNotAllowedCursor"); }
std::shared_ptr<NSCursor> NSCursor::dragCopyCursor() { return standard("dragCopyCursor"); }
std::shared_ptr<NSCursor> NSCursor::contextualMenuCursor() { return standard("contextualMenuCursor"); }

namespace macsim {
std::shared_ptr<NSCursor> standard_cursor_named(const std::string& selector) {
  const auto& cursors = standard_cursors();
  const auto it = cursors.find(selector);
  return it == cursors.end() ? nullptr : it->second;
}
}  // namespace macsim
