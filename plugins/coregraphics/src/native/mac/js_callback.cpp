#include "js_callback.h"

#include "framepump_state.h"

std::unique_ptr<JsCallback> JsCallback::create(Napi::Env env, Napi::Function fn, const char* resourceName) {
  Tsfn tsfn = Tsfn::New(env, fn, resourceName, 0, 1);
  if (static_cast<napi_threadsafe_function>(tsfn) == nullptr) return nullptr;
  return std::unique_ptr<JsCallback>(new JsCallback(tsfn));
}

int JsCallback::queue(std::unique_ptr<CallRecord>& record) {
  const napi_status status = tsfn_.NonBlockingCall(record.get());
  if (status == napi_ok) record.release();  // the queued call owns it now
  return status;
}

void JsCallback::release() {
  if (released_) return;
  released_ = true;
  tsfn_.Release();
}

void JsCallback::callJs(Napi::Env env, Napi::Function fn, std::nullptr_t*, CallRecord* raw) {
  std::unique_ptr<CallRecord> record(raw);
  if (env == nullptr || fn.IsEmpty()) return;  // the environment is going away: drop the call
  Napi::Value self = env.Undefined();
  switch (record->kind) {
    case CallRecord::Kind::start:
    case CallRecord::Kind::stop:
      fn.Call(self, {});
      break;
    case CallRecord::Kind::status:
      fn.Call(self, {Napi::String::New(env, record->word)});
      break;
    case CallRecord::Kind::error: {
      Napi::Error error = Napi::Error::New(env, record->message);
      {
        Napi::HandleScope scope(env);
        error.Set("code", Napi::Number::New(env, record->code));
      }
      fn.Call(self, {error.Value()});
      break;
    }
    case CallRecord::Kind::frame: {
      CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Sending frame to JS - w=%zu h=%zu stride=%d native=%dx%d",
                       static_cast<size_t>(record->width), static_cast<size_t>(record->height), record->bytes_per_row,
                       record->native_width, record->native_height);
      Napi::Buffer<uint8_t> buffer = Napi::Buffer<uint8_t>::Copy(env, record->pixels, record->length);
      std::free(std::exchange(record->pixels, nullptr));
      if (env.IsExceptionPending() || buffer.IsEmpty()) return;
      fn.Call(self, {buffer, Napi::Number::New(env, static_cast<int32_t>(record->width)),
                     Napi::Number::New(env, static_cast<int32_t>(record->height)),
                     Napi::Number::New(env, record->bytes_per_row), Napi::Number::New(env, record->native_width),
                     Napi::Number::New(env, record->native_height)});
      break;
    }
  }
}
