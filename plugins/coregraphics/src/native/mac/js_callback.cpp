#include "js_callback.h"

#include "framepump_state.h"

JsCallback* JsCallback::create(Napi::Env env, Napi::Function fn, const char* resourceName) {
  auto* self = new JsCallback;
  self->tsfn_ = Tsfn::New(env, fn, resourceName, 0, 1, self, [](Napi::Env, void*, JsCallback* owner) { delete owner; });
  if (static_cast<napi_threadsafe_function>(self->tsfn_) == nullptr) {
    delete self;
    return nullptr;
  }
  return self;
}

void JsCallback::setKeepsLoopAlive(Napi::Env env, bool keep) {
  if (released_ || referenced_ == keep) return;
  referenced_ = keep;
  if (keep)
    tsfn_.Ref(env);
  else
    tsfn_.Unref(env);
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

void JsCallback::callJs(Napi::Env env, Napi::Function fn, JsCallback* self, CallRecord* raw) {
  std::unique_ptr<CallRecord> record(raw);
  if (env == nullptr || fn.IsEmpty()) return;  // the environment is going away: drop the call
  if (record->kind == CallRecord::Kind::stop && self && self->unrefAfterStop_) self->setKeepsLoopAlive(env, false);
  Napi::Value receiver = env.Undefined();
  switch (record->kind) {
    case CallRecord::Kind::start:
    case CallRecord::Kind::stop:
      fn.Call(receiver, {});
      break;
    case CallRecord::Kind::status:
      fn.Call(receiver, {Napi::String::New(env, record->word)});
      break;
    case CallRecord::Kind::error: {
      Napi::Error error = Napi::Error::New(env, record->message);
      {
        Napi::HandleScope scope(env);
        error.Set("code", Napi::Number::New(env, record->code));
      }
      fn.Call(receiver, {error.Value()});
      break;
    }
    case CallRecord::Kind::frame: {
      CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Sending frame to JS - w=%zu h=%zu stride=%d native=%dx%d",
                       static_cast<size_t>(record->width), static_cast<size_t>(record->height), record->bytes_per_row,
                       record->native_width, record->native_height);
      Napi::Buffer<uint8_t> buffer = Napi::Buffer<uint8_t>::Copy(env, record->pixels, record->length);
      release_frame_copy(std::exchange(record->pixels, nullptr), record->length);
      if (env.IsExceptionPending() || buffer.IsEmpty()) return;
      fn.Call(receiver, {buffer, Napi::Number::New(env, static_cast<int32_t>(record->width)),
                     Napi::Number::New(env, static_cast<int32_t>(record->height)),
                     Napi::Number::New(env, record->bytes_per_row), Napi::Number::New(env, record->native_width),
                     Napi::Number::New(env, record->native_height)});
      break;
    }
  }
}
