// NSGraphicsContext: the calling thread's current context and its stack of saved states.
#include <vector>

#include "macsim/appkit_image.h"
#include "macsim/faults.h"

namespace {

struct ThreadGraphicsState {
  std::shared_ptr<NSGraphicsContext> current;
  std::vector<std::shared_ptr<NSGraphicsContext>> saved;
};

ThreadGraphicsState& thread_state() {
  thread_local ThreadGraphicsState state;
  return state;
}

}  // namespace

std::shared_ptr<NSGraphicsContext> NSGraphicsContext::graphicsContextWithBitmapImageRep(
    std::shared_ptr<NSBitmapImageRep> rep) {
  if (macsim::fault_point("NSGraphicsContext.graphicsContextWithBitmapImageRep").is_null() || !rep) return nullptr;
  return std::make_shared<NSGraphicsContext>(std::move(rep));
}

std::shared_ptr<NSGraphicsContext> NSGraphicsContext::currentContext() { return thread_state().current; }

void NSGraphicsContext::setCurrentContext(std::shared_ptr<NSGraphicsContext> context) {
  thread_state().current = std::move(context);
}

void NSGraphicsContext::saveGraphicsState() {
  auto& state = thread_state();
  state.saved.push_back(state.current);
}

void NSGraphicsContext::restoreGraphicsState() {
  auto& state = thread_state();
  if (state.saved.empty()) return;
  state.current = std::move(state.saved.back());
  state.saved.pop_back();
}

size_t NSGraphicsContext::savedStateDepth() { return thread_state().saved.size(); }
