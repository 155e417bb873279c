#include "node_support/thread_safe_callback.h"

#include <mutex>

#include "node_support/throw_error.h"

namespace node_support {

struct ThreadSafeCallback::State {
  napi_env env = nullptr;
  // Guards `function` and `closed`: the finaliser (on the JavaScript thread) waits for a queueing
  // thread to leave Node-API before the function is freed.
  std::mutex mutex;
  napi_threadsafe_function function = nullptr;
  bool closed = false;
  bool referenced = true;
};

namespace {

using SharedState = std::shared_ptr<ThreadSafeCallback::State>;

// The context is the deliver function itself: calls dropped at teardown run after the finaliser,
// when the shared state may be gone.
void CallJs(napi_env env, napi_value function, void* context, void* data) {
  reinterpret_cast<DeliverCall>(context)(env, function, data);
}

// Node-API frees the function after this (after its last queued call, or at the end of its
// environment); the state that handles share outlives it and is closed from now on.
void Finalize(napi_env, void* finalizeData, void*) {
  auto* holder = static_cast<SharedState*>(finalizeData);
  {
    std::lock_guard lock((*holder)->mutex);
    (*holder)->closed = true;
    (*holder)->function = nullptr;
  }
  delete holder;
}

}  // namespace

ThreadSafeCallback ThreadSafeCallback::Create(napi_env env, napi_value function, const char* resourceName,
                                              DeliverCall deliver) {
  auto state = std::make_shared<State>();
  state->env = env;
  napi_value name = nullptr;
  if (!Check(env, napi_create_string_utf8(env, resourceName, NAPI_AUTO_LENGTH, &name))) return {};
  auto* holder = new SharedState(state);
  napi_threadsafe_function made = nullptr;
  const napi_status status = napi_create_threadsafe_function(env, function, nullptr, name, 0, 1, holder, Finalize,
                                                             reinterpret_cast<void*>(deliver), CallJs, &made);
  if (status != napi_ok) {
    delete holder;
    ThrowLastError(env);
    return {};
  }
  state->function = made;
  return ThreadSafeCallback(std::move(state));
}

napi_status ThreadSafeCallback::Queue(void* data) const {
  if (!state_) return napi_invalid_arg;
  std::lock_guard lock(state_->mutex);
  if (state_->closed) return napi_closing;
  return napi_call_threadsafe_function(state_->function, data, napi_tsfn_nonblocking);
}

void ThreadSafeCallback::Release() const {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  if (state_->closed) return;
  state_->closed = true;
  napi_release_threadsafe_function(state_->function, napi_tsfn_release);
}

void ThreadSafeCallback::Abort() const {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  if (state_->closed) return;
  state_->closed = true;
  napi_release_threadsafe_function(state_->function, napi_tsfn_abort);
}

void ThreadSafeCallback::SetKeepsLoopAlive(bool keep) const {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  // A released function that still delivers its queued calls may keep or drop its hold; one that
  // is gone has nothing to change.
  if (!state_->function || state_->referenced == keep) return;
  state_->referenced = keep;
  if (keep)
    napi_ref_threadsafe_function(state_->env, state_->function);
  else
    napi_unref_threadsafe_function(state_->env, state_->function);
}

bool ThreadSafeCallback::IsClosed() const {
  if (!state_) return true;
  std::lock_guard lock(state_->mutex);
  return state_->closed;
}

}  // namespace node_support
