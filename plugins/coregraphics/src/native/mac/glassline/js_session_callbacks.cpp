#include "js_session_callbacks.h"

#include <cstdio>
#include <string>

#include "glassline_state.h"
#include "native_exception_guard.h"
#include "stream_delegate.h"

namespace {

constexpr size_t kBufferGranularity = 65536;

// The pending exception taken and cleared, with its message and stack as text. Reading them may
// throw again (a getter, a toString); such a second exception is dropped.
struct TakenException {
  std::string message;
  std::string stack;
};

std::string coerce_to_text(napi_env env, napi_value value) {
  napi_value text;
  size_t length = 0;
  if (napi_coerce_to_string(env, value, &text) != napi_ok ||
      napi_get_value_string_utf8(env, text, nullptr, 0, &length) != napi_ok) {
    napi_value ignored;
    napi_get_and_clear_last_exception(env, &ignored);
    return "";
  }
  std::string out(length, '\0');
  napi_get_value_string_utf8(env, text, out.data(), length + 1, &length);
  return out;
}

TakenException take_exception(napi_env env) {
  TakenException taken;
  napi_value exception;
  if (napi_get_and_clear_last_exception(env, &exception) != napi_ok || exception == nullptr) return taken;
  napi_valuetype type;
  napi_typeof(env, exception, &type);
  if (type != napi_object && type != napi_function) {
    taken.message = coerce_to_text(env, exception);
    return taken;
  }
  napi_value message, stack;
  napi_value ignored;
  if (napi_get_named_property(env, exception, "message", &message) == napi_ok)
    taken.message = coerce_to_text(env, message);
  else
    napi_get_and_clear_last_exception(env, &ignored);
  if (napi_get_named_property(env, exception, "stack", &stack) == napi_ok) {
    napi_valuetype stackType;
    napi_typeof(env, stack, &stackType);
    if (stackType == napi_string) taken.stack = coerce_to_text(env, stack);
  } else {
    napi_get_and_clear_last_exception(env, &ignored);
  }
  return taken;
}

void DeliverStartCall(Napi::Env env, Napi::Function fn, SessionCall& call) {
  if (!call.session->startCallAllowed()) return;
  fn.Call(env.Undefined(), {});
  if (!env.IsExceptionPending()) return;
  const auto taken = take_exception(env);
  call.session->reportCallbackException("onStart", taken.message, taken.stack);
}

void DeliverStopCall(Napi::Env env, Napi::Function fn, SessionCall& call) {
  if (env.IsExceptionPending()) {
    fprintf(stderr, "Warning: Environment has pending exception in onStop callback\n");
    take_exception(env);
    return;
  }
  Napi::Value argument = env.Null();
  if (call.error && call.error->code() != kUserStoppedCode) {
    Napi::Error error = Napi::Error::New(env, call.error->localizedDescription().value_or(""));
    error.Set("code", Napi::Number::New(env, static_cast<double>(call.error->code())));
    argument = error.Value();
  }
  if (env.IsExceptionPending()) {
    take_exception(env);
    return;
  }
  fn.Call(env.Undefined(), {argument});
  if (!env.IsExceptionPending()) return;
  fprintf(stderr, "Error in onStop callback\n");
  const auto taken = take_exception(env);
  fprintf(stderr, "JS exception in onStop: %s\n", taken.message.c_str());
}

void DeliverFrameCall(Napi::Env env, Napi::Function fn, SessionCall& call) {
  FrameTicket& ticket = *call.ticket;
  if (!ticket.take()) return;  // given up: the capture queue has moved on
  StreamDelegate& session = *call.session;
  if (session.stopRequested()) return ticket.finish();
  if (global_shutdown_flag) {
    fprintf(stderr, "Warning: Skipping frame callback during global shutdown\n");
    return ticket.finish();
  }
  const FrameData& frame = ticket.frame();
  auto* state = static_cast<FrameBufferState*>(call.frame_state.get());
  const auto size = packed_nv12_size(frame.width, frame.height);
  uint8_t* out = state && size ? state->bufferFor(env, *size) : nullptr;
  if (!out) {
    fprintf(stderr, "Warning: Failed to create buffer in onFrame\n");
    return ticket.finish();
  }
  pack_nv12(frame, out);
  if (!session.stopRequested() && !global_shutdown_flag && !state->buffer().IsEmpty()) {
    const double width = static_cast<double>(frame.width);
    const double height = static_cast<double>(frame.height);
    std::initializer_list<napi_value> arguments = {
        state->buffer(), Napi::Number::New(env, width), Napi::Number::New(env, height), Napi::Number::New(env, width),
        Napi::Number::New(env, session.nativeWidth()), Napi::Number::New(env, session.nativeHeight())};
    if (env.IsExceptionPending()) {
      fprintf(stderr, "Error in onFrame: Exception during argument creation\n");
      take_exception(env);
    } else {
      fn.Call(env.Undefined(), arguments);
      if (env.IsExceptionPending()) {
        const auto taken = take_exception(env);
        session.reportCallbackException("onFrame", taken.message, taken.stack);
      }
    }
  }
  ticket.finish();
}

}  // namespace

FrameBufferState::~FrameBufferState() {
  // A Node-API reference may only be deleted on its own thread; one dropped elsewhere (a frame that
  // could not be queued) is left to its environment's end.
  if (std::this_thread::get_id() != owner_ && !ref_.IsEmpty()) ref_.SuppressDestruct();
}

uint8_t* FrameBufferState::bufferFor(Napi::Env env, size_t size) {
  if (!ref_.IsEmpty()) {
    Napi::Buffer<uint8_t> current = ref_.Value();
    if (!current.IsEmpty() && current.Length() >= size) return current.Data();
  }
  if (size > SIZE_MAX - (kBufferGranularity - 1)) return nullptr;
  const size_t rounded = (size + kBufferGranularity - 1) & ~(kBufferGranularity - 1);
  Napi::Buffer<uint8_t> created = Napi::Buffer<uint8_t>::New(env, rounded);
  if (env.IsExceptionPending()) {
    fprintf(stderr, "Error in getBufferWithEnv: Exception during buffer creation\n");
    take_exception(env);
    return nullptr;
  }
  if (created.IsEmpty()) {
    fprintf(stderr, "Error in getBufferWithEnv: Failed to create buffer\n");
    return nullptr;
  }
  ref_.Reset(created, 1);
  if (ref_.IsEmpty()) {
    fprintf(stderr, "Error in getBufferWithEnv: Failed to reset buffer reference\n");
    return nullptr;
  }
  return created.Data();
}

void DeliverStart(Napi::Env env, Napi::Function fn, SessionCall& call) {
  without_native_exceptions(env, [&] { DeliverStartCall(env, fn, call); });
}

void DeliverStop(Napi::Env env, Napi::Function fn, SessionCall& call) {
  without_native_exceptions(env, [&] { DeliverStopCall(env, fn, call); });
}

void DeliverFrame(Napi::Env env, Napi::Function fn, SessionCall& call) {
  without_native_exceptions(env, [&] { DeliverFrameCall(env, fn, call); });
}

