// host.ax: the accessibility element tree.
//   addWindow(pid, { frame: [x, y, w, h], title, minimized, focused,
//                    titleBar, toolbar, closeButton, minimizeButton, zoomButton: [x, y, w, h]
//                      (a child element whose AXFrame is that rect),
//                    attributes: { name: value } (applied last: wrong kinds, missing keys) }) -> id
//   addElement(pid, role) -> id       application(pid) -> id or 0      removeElement(id)
//   setAttribute(id, name, value)     value undefined removes the attribute
//   attribute(id, name) -> value or undefined
//   writes() -> [{ element, attribute, value }]   actions() -> [{ element, action }]
//   liveCount() -> element handles alive in the process
// What the desktop does to windows, each posting its accessibility notifications to observers:
//   focusWindow(id)   setFrame(id, [x, y, w, h])   setTitle(id, title)
//   openWindow(pid, { frame, title }) -> id   closeWindow(id)
//   observerCount() -> observers alive     registrationCount() -> their registrations
// Values: { point: [x, y] }, { size: [w, h] }, { rect: [x, y, w, h] }, { element: id },
// { elements: [ids] }, a string, a boolean or a number.
#include <optional>
#include <string>

#include "controls.h"
#include "macsim/accessibility.h"

namespace {

using macsim::accessibility_tree;
using macsim::AXAttributeValue;
using macsim::AXElementId;
using macsim_host::throw_type_error;
using macsim_host::number_arg;
using macsim_host::number_list;

std::optional<AXAttributeValue> decode(const Napi::Value& value) {
  if (value.IsString()) return AXAttributeValue::text(value.As<Napi::String>().Utf8Value());
  if (value.IsBoolean()) return AXAttributeValue::flag(value.As<Napi::Boolean>().Value());
  if (value.IsNumber()) return AXAttributeValue::numeric(value.As<Napi::Number>().DoubleValue());
  if (!value.IsObject()) return std::nullopt;
  Napi::Object object = value.As<Napi::Object>();
  double d[4];
  if (number_list(object.Get("point"), 2, d)) return AXAttributeValue::point(d[0], d[1]);
  if (number_list(object.Get("size"), 2, d)) return AXAttributeValue::size(d[0], d[1]);
  if (number_list(object.Get("rect"), 4, d)) return AXAttributeValue::rect(d[0], d[1], d[2], d[3]);
  if (object.Get("element").IsNumber())
    return AXAttributeValue::elementRef(static_cast<AXElementId>(object.Get("element").As<Napi::Number>().DoubleValue()));
  if (object.Get("elements").IsArray()) {
    Napi::Array ids = object.Get("elements").As<Napi::Array>();
    std::vector<AXElementId> list;
    for (uint32_t i = 0; i < ids.Length(); ++i)
      list.push_back(static_cast<AXElementId>(ids.Get(i).ToNumber().DoubleValue()));
    return AXAttributeValue::elementList(std::move(list));
  }
  return std::nullopt;
}

Napi::Value encode(Napi::Env env, const AXAttributeValue& value) {
  using Kind = AXAttributeValue::Kind;
  auto list = [&](std::initializer_list<double> items) {
    Napi::Array array = Napi::Array::New(env, items.size());
    uint32_t i = 0;
    for (double item : items) array.Set(i++, item);
    return array;
  };
  Napi::Object object = Napi::Object::New(env);
  const auto& g = value.geometry;
  switch (value.kind) {
    case Kind::point: object.Set("point", list({g[0], g[1]})); return object;
    case Kind::size: object.Set("size", list({g[2], g[3]})); return object;
    case Kind::rect: object.Set("rect", list({g[0], g[1], g[2], g[3]})); return object;
    case Kind::string: return Napi::String::New(env, value.string);
    case Kind::boolean: return Napi::Boolean::New(env, value.boolean);
    case Kind::number: return Napi::Number::New(env, value.number);
    case Kind::element: object.Set("element", static_cast<double>(value.element)); return object;
    case Kind::elements: {
      Napi::Array ids = Napi::Array::New(env, value.elements.size());
      for (uint32_t i = 0; i < value.elements.size(); ++i) ids.Set(i, static_cast<double>(value.elements[i]));
      object.Set("elements", ids);
      return object;
    }
  }
  return env.Undefined();
}

// Sets each attribute the options give; false after raising a TypeError.
bool apply_window_options(Napi::Env env, pid_t pid, AXElementId window, Napi::Object options) {
  auto& tree = accessibility_tree();
  static const std::pair<const char*, const char*> kParts[] = {
      {"titleBar", "AXTitleBar"},         {"toolbar", "AXToolbar"},         {"closeButton", "AXCloseButton"},
      {"minimizeButton", "AXMinimizeButton"}, {"zoomButton", "AXZoomButton"}};
  if (options.Get("minimized").ToBoolean()) tree.setAttribute(window, "AXMinimized", AXAttributeValue::flag(true));
  for (const auto& [key, attribute] : kParts) {
    Napi::Value rect = options.Get(key);
    if (rect.IsUndefined()) continue;
    double d[4];
    if (!number_list(rect, 4, d)) return throw_type_error(env, std::string(key) + " must be [x, y, width, height]"), false;
    const AXElementId part = tree.addElement(pid, attribute);
    tree.setAttribute(part, "AXFrame", AXAttributeValue::rect(d[0], d[1], d[2], d[3]));
    tree.setAttribute(window, attribute, AXAttributeValue::elementRef(part));
  }
  if (options.Get("focused").ToBoolean())
    tree.setAttribute(tree.applicationOf(pid), "AXFocusedWindow", AXAttributeValue::elementRef(window));
  Napi::Value attributes = options.Get("attributes");
  if (attributes.IsObject()) {
    Napi::Object table = attributes.As<Napi::Object>();
    Napi::Array names = table.GetPropertyNames();
    for (uint32_t i = 0; i < names.Length(); ++i) {
      const std::string name = names.Get(i).ToString().Utf8Value();
      Napi::Value value = table.Get(name);
      if (value.IsUndefined()) {
        tree.removeAttribute(window, name);
        continue;
      }
      auto decoded = decode(value);
      if (!decoded) return throw_type_error(env, "attribute " + name + " has no value form"), false;
      tree.setAttribute(window, name, std::move(*decoded));
    }
  }
  return true;
}

// The arguments of a new window: (pid, { frame, title, ... }); nullopt after a TypeError.
struct WindowArguments {
  pid_t pid = 0;
  Napi::Object options;
  double frame[4] = {0, 0, 800, 600};
  std::string title;
};

std::optional<WindowArguments> window_arguments(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  double pid;
  if (!number_arg(info, 0, "pid", pid)) return std::nullopt;
  WindowArguments args;
  args.pid = static_cast<pid_t>(pid);
  args.options = info.Length() > 1 && info[1].IsObject() ? info[1].As<Napi::Object>() : Napi::Object::New(env);
  if (!args.options.Get("frame").IsUndefined() && !number_list(args.options.Get("frame"), 4, args.frame)) {
    throw_type_error(env, "frame must be [x, y, width, height]");
    return std::nullopt;
  }
  const Napi::Value title = args.options.Get("title");
  if (title.IsString()) args.title = title.As<Napi::String>().Utf8Value();
  return args;
}

Napi::Value add_window(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  auto args = window_arguments(info);
  if (!args) return env.Undefined();
  const AXElementId window = accessibility_tree().addWindow(args->pid, args->frame[0], args->frame[1], args->frame[2],
                                                            args->frame[3], args->title);
  if (!apply_window_options(env, args->pid, window, args->options)) return env.Undefined();
  return Napi::Number::New(env, static_cast<double>(window));
}

Napi::Value set_attribute(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  double id;
  std::string name;
  if (!number_arg(info, 0, "element", id) || !macsim_host::string_arg(info, 1, "attribute", name)) return env.Undefined();
  if (info.Length() < 3 || info[2].IsUndefined()) {
    accessibility_tree().removeAttribute(static_cast<AXElementId>(id), name);
    return env.Undefined();
  }
  auto value = decode(info[2]);
  if (!value) return throw_type_error(env, "attribute value has no value form");
  accessibility_tree().setAttribute(static_cast<AXElementId>(id), name, std::move(*value));
  return env.Undefined();
}

Napi::Value attribute(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  double id;
  std::string name;
  if (!number_arg(info, 0, "element", id) || !macsim_host::string_arg(info, 1, "attribute", name)) return env.Undefined();
  auto value = accessibility_tree().attribute(static_cast<AXElementId>(id), name);
  return value ? encode(env, *value) : env.Undefined();
}

Napi::Value writes(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  const auto records = accessibility_tree().writes();
  Napi::Array result = Napi::Array::New(env, records.size());
  for (uint32_t i = 0; i < records.size(); ++i) {
    Napi::Object record = Napi::Object::New(env);
    record.Set("element", static_cast<double>(records[i].element));
    record.Set("attribute", records[i].attribute);
    record.Set("value", encode(env, records[i].value));
    result.Set(i, record);
  }
  return result;
}

Napi::Value actions(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  const auto records = accessibility_tree().actions();
  Napi::Array result = Napi::Array::New(env, records.size());
  for (uint32_t i = 0; i < records.size(); ++i) {
    Napi::Object record = Napi::Object::New(env);
    record.Set("element", static_cast<double>(records[i].element));
    record.Set("action", records[i].action);
    result.Set(i, record);
  }
  return result;
}

Napi::Value set_frame(const Napi::CallbackInfo& info) {
  double id;
  double frame[4];
  if (!number_arg(info, 0, "element", id)) return info.Env().Undefined();
  if (info.Length() < 2 || !number_list(info[1], 4, frame))
    return throw_type_error(info.Env(), "frame must be [x, y, width, height]");
  macsim::ax_set_window_frame(static_cast<AXElementId>(id), frame[0], frame[1], frame[2], frame[3]);
  return info.Env().Undefined();
}

Napi::Value open_window(const Napi::CallbackInfo& info) {
  auto args = window_arguments(info);
  if (!args) return info.Env().Undefined();
  const AXElementId window = macsim::ax_open_window(args->pid, args->frame[0], args->frame[1], args->frame[2],
                                                    args->frame[3], args->title);
  return Napi::Number::New(info.Env(), static_cast<double>(window));
}

void install_desktop_changes(Napi::Env env, Napi::Object target) {
  target.Set("focusWindow", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
               double id;
               if (number_arg(info, 0, "element", id)) macsim::ax_focus_window(static_cast<AXElementId>(id));
               return info.Env().Undefined();
             }));
  target.Set("setFrame", Napi::Function::New(env, set_frame));
  target.Set("setTitle", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
               double id;
               std::string title;
               if (number_arg(info, 0, "element", id) && macsim_host::string_arg(info, 1, "title", title))
                 macsim::ax_set_window_title(static_cast<AXElementId>(id), title);
               return info.Env().Undefined();
             }));
  target.Set("openWindow", Napi::Function::New(env, open_window));
  target.Set("closeWindow", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
               double id;
               if (number_arg(info, 0, "element", id)) macsim::ax_close_window(static_cast<AXElementId>(id));
               return info.Env().Undefined();
             }));
  target.Set("observerCount", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
               return Napi::Number::New(info.Env(), static_cast<double>(macsim::ax_live_observer_count()));
             }));
  target.Set("registrationCount", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
               return Napi::Number::New(info.Env(), static_cast<double>(macsim::ax_registration_count()));
             }));
}

void install(Napi::Env env, Napi::Object target) {
  install_desktop_changes(env, target);
  target.Set("addWindow", Napi::Function::New(env, add_window));
  target.Set("addElement", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
               double pid;
               std::string role;
               if (!number_arg(info, 0, "pid", pid) || !macsim_host::string_arg(info, 1, "role", role)) return info.Env().Undefined();
               return Napi::Number::New(info.Env(), static_cast<double>(accessibility_tree().addElement(static_cast<pid_t>(pid), role)));
             }));
  target.Set("application", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
               double pid;
               if (!number_arg(info, 0, "pid", pid)) return info.Env().Undefined();
               return Napi::Number::New(info.Env(), static_cast<double>(accessibility_tree().applicationOf(static_cast<pid_t>(pid))));
             }));
  target.Set("removeElement", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
               double id;
               if (number_arg(info, 0, "element", id)) accessibility_tree().removeElement(static_cast<AXElementId>(id));
               return info.Env().Undefined();
             }));
  target.Set("setAttribute", Napi::Function::New(env, set_attribute));
  target.Set("attribute", Napi::Function::New(env, attribute));
  target.Set("writes", Napi::Function::New(env, writes));
  target.Set("actions", Napi::Function::New(env, actions));
  target.Set("liveCount", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
               return Napi::Number::New(info.Env(), static_cast<double>(macsim::ax_live_element_count()));
             }));
}

const bool g_registered = macsim_host::register_controls("ax", install);

}  // namespace
