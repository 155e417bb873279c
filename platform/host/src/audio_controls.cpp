// host.audio: the simulated audio system.
//   addDevice({ uid, name, inputChannels: [per buffer], outputChannels, declaredInputBufferCount }) -> id
//       uid or name left out: reading it fails; declaredInputBufferCount: a buffer list whose count lies
//   removeDevice(id) -> bool   setDefaultInput(id) -> bool (0: none)   defaultInput() -> id
//   devices() -> [{ id, class, uid, name, inputChannels }]   (aggregate devices included)
//   taps() -> [{ id, name, uuid, private, muteBehavior, mixdown, mono, exclusive, processes }]
//   aggregates() -> [{ id, keys, name, uid, private, stacked, tapAutoStart, master, subdevices, taps }]
//   counts() -> { devices, aggregates, taps, objects, listeners, tapDescriptions }
#include <cstring>

#include "controls.h"
#include "macsim/coreaudio.h"

namespace {

using macsim_host::throw_type_error;
using macsim_host::uint32_arg;

Napi::Value optional_string(Napi::Env env, const std::optional<std::string>& text) {
  return text ? Napi::Value(Napi::String::New(env, *text)) : env.Null();
}

Napi::Value optional_bool(Napi::Env env, const std::optional<bool>& value) {
  return value ? Napi::Value(Napi::Boolean::New(env, *value)) : env.Null();
}

bool channel_list(Napi::Value value, std::vector<UInt32>& out) {
  if (value.IsUndefined()) return true;
  if (!value.IsArray()) return false;
  auto array = value.As<Napi::Array>();
  for (uint32_t i = 0; i < array.Length(); ++i) {
    Napi::Value item = array.Get(i);
    if (!item.IsNumber()) return false;
    out.push_back(item.As<Napi::Number>().Uint32Value());
  }
  return true;
}

Napi::Value add_device(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsObject()) return throw_type_error(env, "device must be an object");
  Napi::Object options = info[0].As<Napi::Object>();
  macsim::AudioDeviceSpec details;
  if (options.Get("uid").IsString()) details.uid = options.Get("uid").As<Napi::String>().Utf8Value();
  if (options.Get("name").IsString()) details.name = options.Get("name").As<Napi::String>().Utf8Value();
  if (!channel_list(options.Get("inputChannels"), details.inputChannels) ||
      !channel_list(options.Get("outputChannels"), details.outputChannels)) {
    return throw_type_error(env, "channels must be arrays of numbers");
  }
  if (options.Get("declaredInputBufferCount").IsNumber())
    details.declaredInputBufferCount = options.Get("declaredInputBufferCount").As<Napi::Number>().Uint32Value();
  return Napi::Number::New(env, macsim::audio_system().addDevice(details));
}

std::optional<std::string> string_property(AudioObjectID id, AudioObjectPropertySelector selector) {
  auto value = macsim::audio_system().property(id, {selector, kAudioObjectPropertyScopeGlobal, 0});
  if (!value || !std::holds_alternative<std::string>(*value)) return std::nullopt;
  return std::get<std::string>(*value);
}

Napi::Array input_channels(Napi::Env env, AudioObjectID id) {
  Napi::Array out = Napi::Array::New(env);
  auto value = macsim::audio_system().property(id, {kAudioDevicePropertyStreamConfiguration, kAudioObjectPropertyScopeInput, 0});
  if (!value || !std::holds_alternative<std::vector<uint8_t>>(*value)) return out;
  const auto& bytes = std::get<std::vector<uint8_t>>(*value);
  if (bytes.size() < offsetof(AudioBufferList, mBuffers)) return out;
  const size_t buffers = (bytes.size() - offsetof(AudioBufferList, mBuffers)) / sizeof(AudioBuffer);
  for (size_t i = 0; i < buffers; ++i) {
    AudioBuffer buffer;
    std::memcpy(&buffer, bytes.data() + offsetof(AudioBufferList, mBuffers) + i * sizeof(AudioBuffer), sizeof buffer);
    out.Set(static_cast<uint32_t>(i), buffer.mNumberChannels);
  }
  return out;
}

Napi::Value devices(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  const auto ids = macsim::audio_system().devices();
  Napi::Array result = Napi::Array::New(env, ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    Napi::Object device = Napi::Object::New(env);
    device.Set("id", ids[i]);
    device.Set("class", macsim::four_char_text(macsim::audio_system().classOf(ids[i]).value_or(0)));
    device.Set("uid", optional_string(env, string_property(ids[i], kAudioDevicePropertyDeviceUID)));
    device.Set("name", optional_string(env, string_property(ids[i], kAudioObjectPropertyName)));
    device.Set("inputChannels", input_channels(env, ids[i]));
    result.Set(static_cast<uint32_t>(i), device);
  }
  return result;
}

Napi::Value taps(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  const auto records = macsim::audio_system().taps();
  Napi::Array result = Napi::Array::New(env, records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const auto& r = records[i];
    Napi::Object tap = Napi::Object::New(env);
    tap.Set("id", r.id);
    tap.Set("name", r.name);
    tap.Set("uuid", r.uuid);
    tap.Set("private", r.isPrivate);
    tap.Set("muteBehavior", static_cast<double>(r.muteBehavior));
    tap.Set("mixdown", r.mixdown);
    tap.Set("mono", r.mono);
    tap.Set("exclusive", r.exclusive);
    Napi::Array processes = Napi::Array::New(env, r.processes.size());
    for (size_t k = 0; k < r.processes.size(); ++k) processes.Set(static_cast<uint32_t>(k), r.processes[k]);
    tap.Set("processes", processes);
    result.Set(static_cast<uint32_t>(i), tap);
  }
  return result;
}

Napi::Array sub_entries(Napi::Env env, const std::vector<macsim::AudioSubEntry>& entries) {
  Napi::Array out = Napi::Array::New(env, entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    Napi::Object entry = Napi::Object::New(env);
    entry.Set("uid", entries[i].uid);
    entry.Set("drift", optional_bool(env, entries[i].drift));
    out.Set(static_cast<uint32_t>(i), entry);
  }
  return out;
}

Napi::Value aggregates(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  const auto records = macsim::audio_system().aggregates();
  Napi::Array result = Napi::Array::New(env, records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const auto& r = records[i];
    Napi::Object device = Napi::Object::New(env);
    device.Set("id", r.id);
    Napi::Array keys = Napi::Array::New(env, r.keys.size());
    for (size_t k = 0; k < r.keys.size(); ++k) keys.Set(static_cast<uint32_t>(k), r.keys[k]);
    device.Set("keys", keys);
    device.Set("name", optional_string(env, r.name));
    device.Set("uid", r.uid);
    device.Set("private", optional_bool(env, r.isPrivate));
    device.Set("stacked", optional_bool(env, r.stacked));
    device.Set("tapAutoStart", optional_bool(env, r.tapAutoStart));
    device.Set("master", optional_string(env, r.master));
    device.Set("subdevices", sub_entries(env, r.subdevices));
    device.Set("taps", sub_entries(env, r.taps));
    result.Set(static_cast<uint32_t>(i), device);
  }
  return result;
}

Napi::Value counts(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  const auto c = macsim::audio_system().counts();
  Napi::Object out = Napi::Object::New(env);
  out.Set("devices", static_cast<double>(c.devices));
  out.Set("aggregates", static_cast<double>(c.aggregates));
  out.Set("taps", static_cast<double>(c.taps));
  out.Set("objects", static_cast<double>(c.objects));
  out.Set("listeners", static_cast<double>(c.listeners));
  out.Set("tapDescriptions", static_cast<double>(c.tapDescriptions));
  return out;
}

void install(Napi::Env env, Napi::Object target) {
  target.Set("addDevice", Napi::Function::New(env, add_device));
  target.Set("removeDevice", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
               AudioObjectID id;
               if (!uint32_arg(info, 0, "id", id)) return info.Env().Undefined();
               return Napi::Boolean::New(info.Env(), macsim::audio_system().removeDevice(id));
             }));
  target.Set("setDefaultInput", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
               AudioObjectID id;
               if (!uint32_arg(info, 0, "id", id)) return info.Env().Undefined();
               return Napi::Boolean::New(info.Env(), macsim::audio_system().setDefaultInputDevice(id));
             }));
  target.Set("defaultInput", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
               return Napi::Number::New(info.Env(), macsim::audio_system().defaultInputDevice());
             }));
  target.Set("devices", Napi::Function::New(env, devices));
  target.Set("taps", Napi::Function::New(env, taps));
  target.Set("aggregates", Napi::Function::New(env, aggregates));
  target.Set("counts", Napi::Function::New(env, counts));
}

const bool g_registered = macsim_host::register_controls("audio", install);

}  // namespace
