#include "js_callback.h"

#include "framepump_state.h"

namespace {

// What one queued call carries: the engine's record, and for a stop call that ends the stream's
// hold on the event loop, the function to unreference once it has run.
struct Delivery {
  std::unique_ptr<CallRecord> record;
  node_support::ThreadSafeCallback unrefWhenDelivered;
};

// The frame's pixels as a Buffer: the native copy itself when the runtime allows external memory
// (given back to the copy recycler when the Buffer is collected), otherwise copied.
Napi::Value FrameBuffer(Napi::Env env, CallRecord& record) {
  uint8_t* pixels = std::exchange(record.pixels, nullptr);
  const size_t length = record.length;
  napi_value buffer = nullptr;
  const napi_status external = napi_create_external_buffer(
      env, length, pixels, [](napi_env, void* data, void* hint) {
        release_frame_copy(static_cast<uint8_t*>(data), reinterpret_cast<size_t>(hint));
      },
      reinterpret_cast<void*>(length), &buffer);
  if (external == napi_ok) return Napi::Value(env, buffer);
  // Runtimes that forbid external memory (a sandboxed Electron) get a copy.
  Napi::Buffer<uint8_t> copy = Napi::Buffer<uint8_t>::Copy(env, pixels, length);
  release_frame_copy(pixels, length);
  return copy;
}

void CallFunction(Napi::Env env, Napi::Function fn, Delivery& delivery) {
  CallRecord& record = *delivery.record;
  if (delivery.unrefWhenDelivered) delivery.unrefWhenDelivered.SetKeepsLoopAlive(false);
  Napi::Value receiver = env.Undefined();
  switch (record.kind) {
    case CallRecord::Kind::start:
    case CallRecord::Kind::stop:
    case CallRecord::Kind::notify:
      fn.Call(receiver, {});
      break;
    case CallRecord::Kind::status:
      fn.Call(receiver, {Napi::String::New(env, record.word)});
      break;
    case CallRecord::Kind::error: {
      Napi::Error error = Napi::Error::New(env, record.message);
      error.Set("code", Napi::Number::New(env, record.code));
      fn.Call(receiver, {error.Value()});
      break;
    }
    case CallRecord::Kind::frame: {
      CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Sending frame to JS - w=%zu h=%zu stride=%d native=%dx%d",
                       static_cast<size_t>(record.width), static_cast<size_t>(record.height), record.bytes_per_row,
                       record.native_width, record.native_height);
      Napi::Value buffer = FrameBuffer(env, record);
      if (env.IsExceptionPending() || buffer.IsEmpty()) return;
      fn.Call(receiver, {buffer, Napi::Number::New(env, static_cast<int32_t>(record.width)),
                         Napi::Number::New(env, static_cast<int32_t>(record.height)),
                         Napi::Number::New(env, record.bytes_per_row), Napi::Number::New(env, record.native_width),
                         Napi::Number::New(env, record.native_height)});
      break;
    }
  }
}

// Null env: the function is being torn down and the call is dropped (its record freed).
void Deliver(napi_env env, napi_value fn, void* data) {
  std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
  if (env == nullptr || fn == nullptr) return;
  Napi::HandleScope scope(env);
  CallFunction(Napi::Env(env), Napi::Function(env, fn), *delivery);
}

}  // namespace

std::shared_ptr<JsCallback> JsCallback::create(Napi::Env env, Napi::Value fn, const char* resourceName) {
  auto callback = node_support::ThreadSafeCallback::Create(env, fn, resourceName, Deliver);
  if (!callback) return nullptr;
  return std::shared_ptr<JsCallback>(new JsCallback(std::move(callback)));
}

int JsCallback::queue(std::unique_ptr<CallRecord>& record) {
  const bool endsHold = record->kind == CallRecord::Kind::stop && unrefAfterStop_;
  auto delivery = std::make_unique<Delivery>();
  delivery->record = std::move(record);
  if (endsHold) delivery->unrefWhenDelivered = callback_;
  const napi_status status = callback_.Queue(delivery.get());
  if (status != napi_ok) {
    record = std::move(delivery->record);  // stays with the caller
    return status;
  }
  delivery.release();  // the queued call owns it now
  if (endsHold) stopQueued_ = true;
  return napi_ok;
}
