// Reads an options object key by key, in the order the caller asks for them, for node-addon-api
// code built without native exceptions.
//
//   node_support::OptionReader reader(env, info[0]);
//   reader.Int32("width", options.width);           // present with another type: Node-API error pending, 0
//   if (auto v = reader.Get("excludePid"); v && v->IsNumber()) ...   // the caller's own rule
//   if (reader.Stopped()) return;                   // a JavaScript exception is pending
//
// A failed property read (a getter that throws, a Proxy trap that throws, a value that is not an
// object) leaves its JavaScript exception pending and stops the reading: every later read finds
// the key missing and changes nothing. Reading also stops at any other pending exception, such as
// the error of a conversion before it, so the first error is the one the caller sees. What a value
// of the wrong type means is the caller's rule: Get hands out the value; the conversions below
// follow node-addon-api's unchecked conversions (another type leaves the Node-API error pending
// and gives 0 or false).
#pragma once

#include <napi.h>

#include <optional>

namespace node_support {

class OptionReader {
 public:
  // Which keys count as present.
  enum class Presence {
    kHasProperty,   // the `in` operator: own or inherited, whatever the value (undefined too)
    kNotUndefined,  // a value other than undefined
  };

  // `options` that is neither an object nor a function has no keys (and nothing is pending).
  OptionReader(Napi::Env env, Napi::Value options, Presence presence = Presence::kHasProperty);

  // The value of `key` when present; nullopt when missing or once reading has stopped.
  std::optional<Napi::Value> Get(const char* key);

  // Each reads `key` when present and stores the converted value in `out` (left as it was when
  // the key is missing); false when the key is missing, the conversion failed or reading stopped.
  bool Int32(const char* key, int32_t& out);
  bool Uint32(const char* key, uint32_t& out);
  bool Boolean(const char* key, bool& out);

  // A JavaScript exception is pending: nothing more is read.
  bool Stopped();

 private:
  Napi::Env env_;
  Napi::Object object_;
  Presence presence_;
  bool hasObject_ = false;
};

}  // namespace node_support
