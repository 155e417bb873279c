#include <map>
#include <optional>
#include <string>

#include "controls.h"

namespace macsim_host {
namespace {

std::multimap<std::string, ControlsInstaller>& installers() {
  static auto* list = new std::multimap<std::string, ControlsInstaller>;  // filled during static init
  return *list;
}

// The argument at `index` when it is a number; nullopt after raising a TypeError naming `what`.
std::optional<Napi::Number> number_at(const Napi::CallbackInfo& info, size_t index, const char* what) {
  if (info.Length() <= index || !info[index].IsNumber()) {
    throw_type_error(info.Env(), std::string(what) + " must be a number");
    return std::nullopt;
  }
  return info[index].As<Napi::Number>();
}

}  // namespace

bool register_controls(const char* name, ControlsInstaller install) {
  installers().emplace(name, install);
  return true;
}

void install_controls(Napi::Env env, Napi::Object exports) {
  for (const auto& [name, install] : installers()) {
    if (name.empty()) {
      install(env, exports);
      continue;
    }
    // Two files may add to the same area object.
    Napi::Value existing = exports.Get(name);
    Napi::Object target = existing.IsObject() ? existing.As<Napi::Object>() : Napi::Object::New(env);
    install(env, target);
    exports.Set(name, target);
  }
}

Napi::Value throw_type_error(Napi::Env env, const std::string& message) {
  Napi::TypeError::New(env, message).ThrowAsJavaScriptException();
  return env.Undefined();
}

bool string_arg(const Napi::CallbackInfo& info, size_t index, const char* what, std::string& out) {
  if (info.Length() <= index || !info[index].IsString()) {
    throw_type_error(info.Env(), std::string(what) + " must be a string");
    return false;
  }
  out = info[index].As<Napi::String>().Utf8Value();
  return true;
}

bool number_list(const Napi::Value& value, size_t count, double* out) {
  if (!value.IsArray() || value.As<Napi::Array>().Length() != count) return false;
  Napi::Array array = value.As<Napi::Array>();
  for (uint32_t i = 0; i < count; ++i) {
    Napi::Value item = array.Get(i);
    if (!item.IsNumber()) return false;
    out[i] = item.As<Napi::Number>().DoubleValue();
  }
  return true;
}

bool number_arg(const Napi::CallbackInfo& info, size_t index, const char* what, double& out) {
  auto number = number_at(info, index, what);
  if (number) out = number->DoubleValue();
  return number.has_value();
}

bool int32_arg(const Napi::CallbackInfo& info, size_t index, const char* what, int32_t& out) {
  auto number = number_at(info, index, what);
  if (number) out = number->Int32Value();
  return number.has_value();
}

bool uint32_arg(const Napi::CallbackInfo& info, size_t index, const char* what, uint32_t& out) {
  auto number = number_at(info, index, what);
  if (number) out = number->Uint32Value();
  return number.has_value();
}

}  // namespace macsim_host
