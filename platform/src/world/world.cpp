#include "macsim/world.h"

#include <map>
#include <mutex>
#include <vector>

#include "macsim/faults.h"
#include "macsim/log.h"

namespace macsim {

namespace {
constexpr const char* kDefaultHomeDirectory = "/Users/brevvo";
}

struct World::State {
  std::mutex registry_mutex;
  // One reset at a time; hooks run outside registry_mutex, so a hook may reach other areas.
  std::mutex reset_mutex;
  std::vector<std::pair<std::string, std::function<void()>>> hooks;
  std::map<std::type_index, WorldArea*> areas;  // leaked with the world

  mutable std::mutex paths_mutex;
  std::filesystem::path root;
  std::string home = kDefaultHomeDirectory;
};

World::World() : state_(new State) {}

World& world() {
  static auto* instance = new World;
  return *instance;
}

bool World::addResetHook(std::string name, std::function<void()> reset) {
  std::lock_guard lock(state_->registry_mutex);
  for (auto& [existing, hook] : state_->hooks) {
    if (existing == name) {
      hook = std::move(reset);
      return true;
    }
  }
  state_->hooks.emplace_back(std::move(name), std::move(reset));
  return true;
}

WorldArea& World::areaOf(std::type_index type, std::unique_ptr<WorldArea> (*make)()) {
  std::lock_guard lock(state_->registry_mutex);
  auto it = state_->areas.find(type);
  if (it != state_->areas.end()) return *it->second;
  WorldArea* area = make().release();
  state_->areas.emplace(type, area);
  state_->hooks.emplace_back(type.name(), [area] { area->reset(); });
  return *area;
}

void World::reset() {
  // Held calls are let go first, so that an area's reset cannot wait on a thread stuck at a latch.
  faults().clearAll();
  std::lock_guard reset_lock(state_->reset_mutex);
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard lock(state_->registry_mutex);
    for (const auto& [name, hook] : state_->hooks) hooks.push_back(hook);
  }
  for (const auto& hook : hooks) hook();
  system_log().clear();
}

void World::setRoot(std::filesystem::path root) {
  std::lock_guard lock(state_->paths_mutex);
  state_->root = std::move(root);
}

std::filesystem::path World::root() const {
  std::lock_guard lock(state_->paths_mutex);
  return state_->root;
}

std::string World::homeDirectory() const {
  std::lock_guard lock(state_->paths_mutex);
  return state_->home;
}

void World::setHomeDirectory(std::string macPath) {
  std::lock_guard lock(state_->paths_mutex);
  state_->home = std::move(macPath);
}

std::filesystem::path World::path(std::string_view macPath) const {
  std::lock_guard lock(state_->paths_mutex);
  std::string absolute(macPath);
  if (macPath == "~" || macPath.starts_with("~/")) absolute = state_->home + std::string(macPath.substr(1));
  if (state_->root.empty()) return absolute;
  std::string_view relative(absolute);
  while (relative.starts_with('/')) relative.remove_prefix(1);
  return state_->root / relative;
}

std::string World::macPath(const std::filesystem::path& realPath) const {
  std::lock_guard lock(state_->paths_mutex);
  if (state_->root.empty()) return realPath.string();
  const auto relative = realPath.lexically_normal().lexically_relative(state_->root.lexically_normal());
  if (relative.empty() || *relative.begin() == "..") return realPath.string();
  return relative == "." ? "/" : "/" + relative.generic_string();
}

}  // namespace macsim
