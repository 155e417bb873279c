// The one simulated Mac of the process. Each area of it (displays, windows, applications, audio
// devices ...) lives in its facade's own files and registers with the world, so that
// World::reset() returns everything to an empty machine without this file knowing the areas.
//
// An area is either a class derived from WorldArea, created on first use and never destroyed:
//
//   class WindowServer : public macsim::WorldArea {
//    public:
//     void reset() override;  // called by World::reset, from any thread
//   };
//   auto& server = macsim::world().area<WindowServer>();
//
// or just a reset hook for state kept elsewhere:
//
//   static const bool registered = macsim::world().addResetHook("cursor", [] { ... });
//
// Areas guard their own state; the world only serialises registration and reset.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "macsim/export.h"

namespace macsim {

class MACSIM_API WorldArea {
 public:
  virtual ~WorldArea() = default;
  virtual void reset() = 0;
};

class MACSIM_API World {
 public:
  // Registers a hook run by every reset, in registration order. A second registration under the
  // same name replaces the first. Returns true, so it can initialise a static.
  bool addResetHook(std::string name, std::function<void()> reset);

  // The area of type T, created (default-constructed) and registered on first use.
  template <class T>
  T& area() {
    return static_cast<T&>(areaOf(typeid(T), [] { return std::unique_ptr<WorldArea>(new T()); }));
  }

  // Resets every area, clears every fault (releasing held calls) and the system log. The file-system
  // root is kept: it is set up once by the test that owns the folder.
  void reset();

  // File-system root: the real folder that stands for "/" of the simulated Mac. Empty (the default)
  // maps every path to itself.
  void setRoot(std::filesystem::path root);
  std::filesystem::path root() const;
  // The simulated user's home folder, as a path on the simulated Mac ("~" expands to it).
  std::string homeDirectory() const;
  void setHomeDirectory(std::string macPath);
  // Real path of a path on the simulated Mac: "/System/Library/x" -> <root>/System/Library/x,
  // "~/Library/x" -> <root>/<home>/Library/x.
  std::filesystem::path path(std::string_view macPath) const;
  // The reverse, for paths the platform reports back: a real path under the root -> "/...".
  // A path outside the root is returned unchanged.
  std::string macPath(const std::filesystem::path& realPath) const;

  struct State;

 private:
  friend MACSIM_API World& world();
  World();
  WorldArea& areaOf(std::type_index type, std::unique_ptr<WorldArea> (*make)());
  State* state_;
};

// The process-wide world; never destroyed, so threads may use it during process exit.
MACSIM_API World& world();

}  // namespace macsim
