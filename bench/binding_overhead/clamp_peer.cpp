// The same work as clampToFullScale, written the usual node-addon-api way.
#include <napi.h>

#include <cstring>

#include "limiter/clamp.h"

namespace {

Napi::Value Clamp(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (!info[0].IsTypedArray() || info[0].As<Napi::TypedArray>().TypedArrayType() != napi_float32_array) {
    Napi::TypeError::New(env, "Expected Float32Array").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  auto input = info[0].As<Napi::Float32Array>();
  auto output = Napi::Float32Array::New(env, input.ElementLength());
  std::memcpy(output.Data(), input.Data(), input.ElementLength() * sizeof(float));
  sonalith::clamp_to_full_scale(output.Data(), output.ElementLength());
  return output;
}

Napi::Object Init(Napi::Env env, Napi::Object exports) {
  exports.Set("clampToFullScale", Napi::Function::New(env, Clamp));
  return exports;
}

}  // namespace

NODE_API_MODULE(clamp_peer, Init)
