// The accessibility element tree of the world and the record of what system code did to it.
#include <algorithm>
#include <map>
#include <mutex>

#include "macsim/accessibility.h"
#include "macsim/world.h"

namespace macsim {

AXAttributeValue AXAttributeValue::point(double x, double y) {
  AXAttributeValue v;
  v.kind = Kind::point;
  v.geometry = {x, y, 0, 0};
  return v;
}

AXAttributeValue AXAttributeValue::size(double width, double height) {
  AXAttributeValue v;
  v.kind = Kind::size;
  v.geometry = {0, 0, width, height};
  return v;
}

AXAttributeValue AXAttributeValue::rect(double x, double y, double width, double height) {
  AXAttributeValue v;
  v.kind = Kind::rect;
  v.geometry = {x, y, width, height};
  return v;
}

AXAttributeValue AXAttributeValue::text(std::string value) {
  AXAttributeValue v;
  v.kind = Kind::string;
  v.string = std::move(value);
  return v;
}

AXAttributeValue AXAttributeValue::flag(bool value) {
  AXAttributeValue v;
  v.kind = Kind::boolean;
  v.boolean = value;
  return v;
}

AXAttributeValue AXAttributeValue::numeric(double value) {
  AXAttributeValue v;
  v.kind = Kind::number;
  v.number = value;
  return v;
}

AXAttributeValue AXAttributeValue::elementRef(AXElementId id) {
  AXAttributeValue v;
  v.kind = Kind::element;
  v.element = id;
  return v;
}

AXAttributeValue AXAttributeValue::elementList(std::vector<AXElementId> ids) {
  AXAttributeValue v;
  v.kind = Kind::elements;
  v.elements = std::move(ids);
  return v;
}

namespace {

constexpr const char* kWindowsAttribute = "AXWindows";
constexpr const char* kFocusedWindowAttribute = "AXFocusedWindow";
constexpr const char* kRaiseAction = "AXRaise";

struct Node {
  pid_t pid = 0;
  std::string role;
  std::map<std::string, AXAttributeValue> attributes;
};

}  // namespace

struct AccessibilityTree::State {
  mutable std::mutex mutex;
  AXElementId nextId = 1;
  std::map<AXElementId, Node> nodes;
  std::map<pid_t, AXElementId> applications;
  std::vector<AXWriteRecord> writes;
  std::vector<AXActionRecord> actions;

  AXElementId addApplicationLocked(pid_t pid) {
    auto it = applications.find(pid);
    if (it != applications.end()) return it->second;
    const AXElementId id = nextId++;
    nodes[id] = Node{pid, "AXApplication", {}};
    applications[pid] = id;
    return id;
  }

  AXElementId addElementLocked(pid_t pid, const std::string& role) {
    addApplicationLocked(pid);
    const AXElementId id = nextId++;
    nodes[id] = Node{pid, role, {}};
    return id;
  }

  Node* find(AXElementId id) {
    auto it = nodes.find(id);
    return it == nodes.end() ? nullptr : &it->second;
  }

  // "AXRaise" on a window: first among its application's windows, and focused.
  void raiseLocked(AXElementId window) {
    Node* node = find(window);
    if (!node) return;
    auto owner = applications.find(node->pid);
    Node* app = owner == applications.end() ? nullptr : find(owner->second);
    if (!app) return;
    auto windows = app->attributes.find(kWindowsAttribute);
    if (windows != app->attributes.end() && windows->second.kind == AXAttributeValue::Kind::elements) {
      auto& list = windows->second.elements;
      auto at = std::find(list.begin(), list.end(), window);
      if (at != list.end()) std::rotate(list.begin(), at, at + 1);
    }
    app->attributes[kFocusedWindowAttribute] = AXAttributeValue::elementRef(window);
  }
};

AccessibilityTree::AccessibilityTree() : state_(new State) {}

AccessibilityTree& accessibility_tree() {
  // Leaked: element calls may run on other threads while the process exits.
  static AccessibilityTree* instance = [] {
    auto* created = new AccessibilityTree;
    world().addResetHook("accessibility-tree", [created] { created->reset(); });
    return created;
  }();
  return *instance;
}

AXElementId AccessibilityTree::addApplication(pid_t pid) {
  std::lock_guard lock(state_->mutex);
  return state_->addApplicationLocked(pid);
}

AXElementId AccessibilityTree::addElement(pid_t pid, const std::string& role) {
  std::lock_guard lock(state_->mutex);
  return state_->addElementLocked(pid, role);
}

AXElementId AccessibilityTree::addWindow(pid_t pid, double x, double y, double width, double height,
                                         const std::string& title) {
  std::lock_guard lock(state_->mutex);
  const AXElementId app = state_->addApplicationLocked(pid);
  const AXElementId id = state_->addElementLocked(pid, "AXWindow");
  auto& attributes = state_->nodes[id].attributes;
  attributes["AXPosition"] = AXAttributeValue::point(x, y);
  attributes["AXSize"] = AXAttributeValue::size(width, height);
  attributes["AXFrame"] = AXAttributeValue::rect(x, y, width, height);
  attributes["AXTitle"] = AXAttributeValue::text(title);
  attributes["AXMinimized"] = AXAttributeValue::flag(false);
  auto& windows = state_->nodes[app].attributes[kWindowsAttribute];
  if (windows.kind != AXAttributeValue::Kind::elements) windows = AXAttributeValue::elementList({});
  windows.elements.push_back(id);
  return id;
}

void AccessibilityTree::removeElement(AXElementId id) {
  std::lock_guard lock(state_->mutex);
  Node* node = state_->find(id);
  if (!node) return;
  auto owner = state_->applications.find(node->pid);
  if (owner != state_->applications.end() && owner->second == id) state_->applications.erase(owner);
  state_->nodes.erase(id);
  for (auto& [other, rest] : state_->nodes) {
    for (auto& [name, value] : rest.attributes) {
      if (value.kind == AXAttributeValue::Kind::element && value.element == id) value.element = 0;
      if (value.kind == AXAttributeValue::Kind::elements) std::erase(value.elements, id);
    }
  }
}

void AccessibilityTree::setAttribute(AXElementId id, const std::string& name, AXAttributeValue value) {
  std::lock_guard lock(state_->mutex);
  if (Node* node = state_->find(id)) node->attributes[name] = std::move(value);
}

void AccessibilityTree::removeAttribute(AXElementId id, const std::string& name) {
  std::lock_guard lock(state_->mutex);
  if (Node* node = state_->find(id)) node->attributes.erase(name);
}

std::optional<AXAttributeValue> AccessibilityTree::attribute(AXElementId id, const std::string& name) const {
  std::lock_guard lock(state_->mutex);
  auto node = state_->nodes.find(id);
  if (node == state_->nodes.end()) return std::nullopt;
  auto it = node->second.attributes.find(name);
  if (it == node->second.attributes.end()) return std::nullopt;
  return it->second;
}

bool AccessibilityTree::exists(AXElementId id) const {
  std::lock_guard lock(state_->mutex);
  return state_->nodes.count(id) != 0;
}

AXElementId AccessibilityTree::applicationOf(pid_t pid) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->applications.find(pid);
  return it == state_->applications.end() ? 0 : it->second;
}

pid_t AccessibilityTree::ownerOf(AXElementId id) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->nodes.find(id);
  return it == state_->nodes.end() ? 0 : it->second.pid;
}

std::vector<AXElementId> AccessibilityTree::elementsOf(pid_t pid) const {
  std::lock_guard lock(state_->mutex);
  std::vector<AXElementId> ids;
  for (const auto& [id, node] : state_->nodes)
    if (node.pid == pid) ids.push_back(id);
  return ids;
}

std::vector<AXWriteRecord> AccessibilityTree::writes() const {
  std::lock_guard lock(state_->mutex);
  return state_->writes;
}

std::vector<AXActionRecord> AccessibilityTree::actions() const {
  std::lock_guard lock(state_->mutex);
  return state_->actions;
}

AXError AccessibilityTree::write(AXElementId id, const std::string& name, AXAttributeValue value) {
  std::lock_guard lock(state_->mutex);
  Node* node = state_->find(id);
  if (!node) return kAXErrorInvalidUIElement;
  auto it = node->attributes.find(name);
  if (it == node->attributes.end()) return kAXErrorAttributeUnsupported;
  state_->writes.push_back({id, name, value});
  it->second = std::move(value);
  return kAXErrorSuccess;
}

AXError AccessibilityTree::perform(AXElementId id, const std::string& action) {
  std::lock_guard lock(state_->mutex);
  if (!state_->find(id)) return kAXErrorInvalidUIElement;
  state_->actions.push_back({id, action});
  if (action == kRaiseAction) state_->raiseLocked(id);
  return kAXErrorSuccess;
}

void AccessibilityTree::reset() {
  std::lock_guard lock(state_->mutex);
  state_->nodes.clear();
  state_->applications.clear();
  state_->writes.clear();
  state_->actions.clear();
  // Ids keep counting, so a handle kept across a reset never names a new element.
}

}  // namespace macsim
