// host.screenCapture: the streams of the screen-capture framework.
//   streams() -> [{ id, running, kind: 'window'|'display', targetId, excludedPids, width, height,
//                   frameInterval, framesDelivered, framesDropped }]
//   stopAllWithError(code) -> count: every running stream stops by itself; delegates hear `code`
//   setFrameInfo({ status, contentRect: [x, y, w, h] | null (key missing) | 'invalid' (not a
//                  rectangle), scaleFactor: n | null (key missing), attachments: false }) overrides
//                  what later frames carry; setFrameInfo({}) goes back to the real values
//   setCoordinatePattern(on): frames show macsim::coordinate_pattern_byte instead of the content
//   picker() -> { active, maximumStreamCount }     setPicker({ active, maximumStreamCount })
//   pixelBuffersCreated() -> count since the last reset
#include "controls.h"
#include "macsim/screencapturekit.h"

namespace {

using macsim_host::throw_type_error;

Napi::Value streams(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  const auto list = macsim::screen_streams().list();
  Napi::Array out = Napi::Array::New(env, list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& s = list[i];
    Napi::Object o = Napi::Object::New(env);
    o.Set("id", Napi::Number::New(env, static_cast<double>(s.id)));
    o.Set("running", Napi::Boolean::New(env, s.running));
    o.Set("kind", Napi::String::New(env, s.kind == SCContentFilter::Kind::window ? "window" : "display"));
    o.Set("targetId", Napi::Number::New(env, s.targetID));
    Napi::Array pids = Napi::Array::New(env, s.excludedProcessIDs.size());
    for (size_t p = 0; p < s.excludedProcessIDs.size(); ++p) pids.Set(p, Napi::Number::New(env, s.excludedProcessIDs[p]));
    o.Set("excludedPids", pids);
    o.Set("width", Napi::Number::New(env, static_cast<double>(s.width)));
    o.Set("height", Napi::Number::New(env, static_cast<double>(s.height)));
    o.Set("frameInterval", Napi::Number::New(env, s.frameInterval));
    o.Set("framesDelivered", Napi::Number::New(env, static_cast<double>(s.framesDelivered)));
    o.Set("framesDropped", Napi::Number::New(env, static_cast<double>(s.framesDropped)));
    out.Set(i, o);
  }
  return out;
}

Napi::Value stop_all_with_error(const Napi::CallbackInfo& info) {
  if (info.Length() < 1 || !info[0].IsNumber()) return throw_type_error(info.Env(), "code must be a number");
  const long code = info[0].As<Napi::Number>().Int64Value();
  return Napi::Number::New(info.Env(), macsim::screen_streams().stopAllWithError(code));
}

Napi::Value set_frame_info(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsObject()) return throw_type_error(env, "frame info must be an object");
  Napi::Object o = info[0].As<Napi::Object>();
  macsim::StreamFrameOverrides overrides;
  if (o.Has("status")) {
    Napi::Value v = o.Get("status");
    if (!v.IsNumber()) return throw_type_error(env, "status must be a number");
    overrides.status = v.As<Napi::Number>().Int64Value();
  }
  if (o.Has("contentRect")) {
    Napi::Value v = o.Get("contentRect");
    if (v.IsNull()) {
      overrides.missingContentRect = true;
    } else if (v.IsString()) {
      overrides.invalidContentRect = true;
    } else if (v.IsArray() && v.As<Napi::Array>().Length() == 4) {
      double r[4];
      if (!macsim_host::number_list(v, 4, r)) return throw_type_error(env, "contentRect must be [x, y, width, height]");
      overrides.contentRect = CGRectMake(r[0], r[1], r[2], r[3]);
    } else {
      return throw_type_error(env, "contentRect must be [x, y, width, height], null or 'invalid'");
    }
  }
  if (o.Has("scaleFactor")) {
    Napi::Value v = o.Get("scaleFactor");
    if (v.IsNull())
      overrides.missingScaleFactor = true;
    else if (v.IsNumber())
      overrides.scaleFactor = v.As<Napi::Number>().DoubleValue();
    else
      return throw_type_error(env, "scaleFactor must be a number or null");
  }
  if (o.Has("attachments")) overrides.noAttachments = !o.Get("attachments").ToBoolean();
  macsim::screen_streams().setFrameOverrides(overrides);
  return env.Undefined();
}

void install(Napi::Env env, Napi::Object target) {
  target.Set("streams", Napi::Function::New(env, streams));
  target.Set("stopAllWithError", Napi::Function::New(env, stop_all_with_error));
  target.Set("setFrameInfo", Napi::Function::New(env, set_frame_info));
  target.Set("setCoordinatePattern", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
               macsim::screen_streams().setCoordinatePattern(info.Length() > 0 && info[0].ToBoolean());
               return info.Env().Undefined();
             }));
  target.Set("picker", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
               auto& picker = SCContentSharingPicker::sharedPicker();
               Napi::Object o = Napi::Object::New(info.Env());
               o.Set("active", Napi::Boolean::New(info.Env(), picker.isActive()));
               o.Set("maximumStreamCount", Napi::Number::New(info.Env(), picker.maximumStreamCount()));
               return o;
             }));
  target.Set("setPicker", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
               if (info.Length() < 1 || !info[0].IsObject()) return throw_type_error(info.Env(), "picker must be an object");
               Napi::Object o = info[0].As<Napi::Object>();
               auto& picker = SCContentSharingPicker::sharedPicker();
               if (o.Has("active")) picker.setActive(o.Get("active").ToBoolean());
               if (o.Has("maximumStreamCount") && o.Get("maximumStreamCount").IsNumber())
                 picker.setMaximumStreamCount(o.Get("maximumStreamCount").As<Napi::Number>().Int64Value());
               return info.Env().Undefined();
             }));
  target.Set("pixelBuffersCreated", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
               return Napi::Number::New(info.Env(), static_cast<double>(macsim::pixel_buffers_created()));
             }));
}

const bool registered = macsim_host::register_controls("screenCapture", install);

}  // namespace
