#pragma once
// Turns plain C++ functions into Node-API callbacks with the library's calling conventions:
// arguments converted in order (the first failure throws and nothing runs), `this` unwrapped
// and checked against the class's type tag, the operation run, its result converted or its
// failure thrown.
//
//   Result<std::unique_ptr<Node>> make(double a);          -> constructor<&make>()
//   SampleVector process(Node&, Float32View block);        -> method<&process>("process")
//   std::string name(const Node&);                         -> getter<&name>("name")
//   bool create();                                         -> static_method<&create>("create")
#include <node_api.h>

#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "binding/failure.h"
#include "binding/from_js.h"
#include "binding/native_footprint.h"
#include "binding/native_guard.h"
#include "binding/registry.h"
#include "binding/sample_vector.h"
#include "binding/throw_error.h"
#include "binding/to_js.h"

namespace sonalith::binding {
namespace detail {

template <class F>
struct Signature;
template <class R, class... A>
struct Signature<R (*)(A...)> {
  using Return = R;
  using Args = std::tuple<A...>;
};

template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<Result<T>> : std::true_type {};

// Converted arguments, one slot per JavaScript argument.
template <class... A>
class ArgumentSlots {
 public:
  static constexpr size_t kCount = sizeof...(A);

  bool convert(napi_env env, const napi_value* argv) {
    return convert_all(env, argv, std::index_sequence_for<A...>{});
  }

  template <class Fn, class... Lead>
  decltype(auto) call(Fn fn, Lead&&... lead) {
    return std::apply([&](auto&... slot) -> decltype(auto) { return fn(std::forward<Lead>(lead)..., *slot...); },
                      slots_);
  }

 private:
  template <size_t... I>
  bool convert_all([[maybe_unused]] napi_env env, [[maybe_unused]] const napi_value* argv,
                   std::index_sequence<I...>) {
    bool ok = true;
    ((ok = ok && convert_one<I>(env, argv[I])), ...);
    return ok;
  }

  template <size_t I>
  bool convert_one(napi_env env, napi_value value) {
    using T = std::tuple_element_t<I, std::tuple<std::remove_cvref_t<A>...>>;
    auto converted = FromJs<T>::convert(env, value);
    if (!converted.ok()) {
      throw_failure(env, converted.failure());
      return false;
    }
    std::get<I>(slots_).emplace(std::move(converted.value()));
    return true;
  }

  std::tuple<std::optional<std::remove_cvref_t<A>>...> slots_;
};

template <class Tuple>
struct SlotsOf;
template <class... A>
struct SlotsOf<std::tuple<A...>> {
  using type = ArgumentSlots<A...>;
};
template <class Tuple>
struct TailSlots;
template <class First, class... Rest>
struct TailSlots<std::tuple<First, Rest...>> {
  using type = ArgumentSlots<Rest...>;
  using Self = First;
};

napi_value undefined_value(napi_env env);

// Converts a native result (value, Result<T>, Status) into the callback's return value.
template <class R>
napi_value deliver(napi_env env, R&& result) {
  using T = std::remove_cvref_t<R>;
  if constexpr (std::is_same_v<T, Status>) {
    if (!result.ok()) {
      throw_failure(env, result.failure());
      return nullptr;
    }
    return undefined_value(env);
  } else if constexpr (IsResult<T>::value) {
    if (!result.ok()) {
      throw_failure(env, result.failure());
      return nullptr;
    }
    return deliver(env, std::move(result.value()));
  } else if constexpr (std::is_same_v<T, napi_value>) {
    return result;
  } else {
    napi_value out = nullptr;
    T value = std::forward<R>(result);
    napi_status status = ToJs<T>::convert(env, value, &out);
    if (status != napi_ok) {
      throw_status(env, status, "Failed to convert the result into a JavaScript value");
      return nullptr;
    }
    return out;
  }
}

template <class Fn, class Invoke>
napi_value run(napi_env env, Invoke invoke) {
  using R = std::invoke_result_t<Invoke>;
  if constexpr (std::is_void_v<R>) {
    invoke();
    return undefined_value(env);
  } else {
    return deliver(env, invoke());
  }
}

// Reads up to kCount arguments (missing ones are undefined) and `this`.
template <size_t kCount>
bool read_call(napi_env env, napi_callback_info info, napi_value (&argv)[kCount == 0 ? 1 : kCount],
               napi_value* self) {
  size_t argc = kCount;
  napi_status status = NAPI(napi_get_cb_info)(env, info, &argc, argv, self, nullptr);
  if (status != napi_ok) {
    throw_status(env, status, "Failed to read the call's arguments");
    return false;
  }
  return true;
}

void* unwrap_checked(napi_env env, napi_value self, const char* class_name, const napi_type_tag* tag);

template <class Native>
Native* unwrap_instance(napi_env env, napi_value self) {
  return static_cast<Native*>(
      unwrap_checked(env, self, ClassIdentity<Native>::name, &ClassIdentity<Native>::tag));
}

// Wraps `native` into `self` and tells the engine how much native memory it holds, so that a
// dropped instance is collected before native memory balloons; the finalizer gives it back.
napi_value attach_native(napi_env env, napi_value self, void* native, napi_finalize finalize,
                         size_t native_bytes, const char* class_name, const napi_type_tag* tag);

void release_native_bytes(napi_env env, void* hint);

// False (with the error thrown) when a class constructor is called as a plain function, which
// would otherwise attach a native object to whatever `this` happens to be.
bool called_with_new(napi_env env, napi_callback_info info, const char* class_name);

template <class Native>
void finalize_native(napi_env env, void* data, void* hint) {
  delete static_cast<Native*>(data);
  release_native_bytes(env, hint);
}

template <class T>
struct ConstructedType;
template <class N>
struct ConstructedType<std::unique_ptr<N>> {
  using type = N;
};
template <class N>
struct ConstructedType<Result<std::unique_ptr<N>>> {
  using type = N;
};

// The frame of every callback: no native exception leaves `body`, and the samples of its
// results are allocated straight in `env`'s ArrayBuffers.
template <class Body>
napi_value callback_frame(napi_env env, Body&& body) noexcept {
  return guarded(env, [&]() -> napi_value {
    ResultEnvironment results(env);
    return body();
  });
}

}  // namespace detail

template <auto Fn>
napi_value module_function(napi_env env, napi_callback_info info) {
  return detail::callback_frame(env, [&]() -> napi_value {
    using Sig = detail::Signature<decltype(Fn)>;
    using Slots = typename detail::SlotsOf<typename Sig::Args>::type;
    napi_value argv[Slots::kCount == 0 ? 1 : Slots::kCount];
    napi_value self = nullptr;
    if (!detail::read_call<Slots::kCount>(env, info, argv, &self)) return nullptr;
    Slots slots;
    if (!slots.convert(env, argv)) return nullptr;
    return detail::run<decltype(Fn)>(env, [&]() -> decltype(auto) { return slots.call(Fn); });
  });
}

template <auto Fn>
napi_value instance_method(napi_env env, napi_callback_info info) {
  return detail::callback_frame(env, [&]() -> napi_value {
    using Sig = detail::Signature<decltype(Fn)>;
    using Tail = detail::TailSlots<typename Sig::Args>;
    using Slots = typename Tail::type;
    using Native = std::remove_cvref_t<typename Tail::Self>;
    napi_value argv[Slots::kCount == 0 ? 1 : Slots::kCount];
    napi_value self = nullptr;
    if (!detail::read_call<Slots::kCount>(env, info, argv, &self)) return nullptr;
    Slots slots;
    if (!slots.convert(env, argv)) return nullptr;
    Native* native = detail::unwrap_instance<Native>(env, self);
    if (native == nullptr) return nullptr;
    return detail::run<decltype(Fn)>(env, [&]() -> decltype(auto) { return slots.call(Fn, *native); });
  });
}

template <auto Fn>
napi_value constructor_callback(napi_env env, napi_callback_info info) {
  return detail::callback_frame(env, [&]() -> napi_value {
    using Sig = detail::Signature<decltype(Fn)>;
    using Slots = typename detail::SlotsOf<typename Sig::Args>::type;
    using Native = typename detail::ConstructedType<typename Sig::Return>::type;
    napi_value argv[Slots::kCount == 0 ? 1 : Slots::kCount];
    napi_value self = nullptr;
    if (!detail::called_with_new(env, info, ClassIdentity<Native>::name)) return nullptr;
    if (!detail::read_call<Slots::kCount>(env, info, argv, &self)) return nullptr;
    Slots slots;
    if (!slots.convert(env, argv)) return nullptr;
    Result<std::unique_ptr<Native>> built = slots.call(Fn);
    if (!built.ok()) {
      throw_failure(env, built.failure());
      return nullptr;
    }
    const size_t native_bytes = NativeFootprint<Native>::bytes(*built.value());
    return detail::attach_native(env, self, built.value().release(), &detail::finalize_native<Native>,
                                 native_bytes, ClassIdentity<Native>::name, &ClassIdentity<Native>::tag);
  });
}

template <auto Fn>
PropertyRecord constructor() {
  return PropertyRecord{"constructor", true, &constructor_callback<Fn>, nullptr, kMemberAttributes};
}

template <auto Fn>
PropertyRecord method(const char* name) {
  return PropertyRecord{name, false, &instance_method<Fn>, nullptr, kMemberAttributes};
}

// A read-only accessor: Node-API ignores the writable bit of an accessor property.
template <auto Fn>
PropertyRecord getter(const char* name) {
  return PropertyRecord{name, false, nullptr, &instance_method<Fn>, kMemberAttributes};
}

template <auto Fn>
PropertyRecord static_method(const char* name) {
  return PropertyRecord{name, false, &module_function<Fn>, nullptr, kStaticAttributes};
}

// A module-level function; `native_name` names it in the registration failure message.
template <auto Fn>
void add_function(Registry& registry, const char* js_name, const char* native_name) {
  registry.add_export(js_name, [js_name, native_name](napi_env env) -> Result<napi_value> {
    napi_value fn = nullptr;
    napi_status status =
        NAPI(napi_create_function)(env, js_name, NAPI_AUTO_LENGTH, &module_function<Fn>, nullptr, &fn);
    if (status != napi_ok) {
      return Failure{status, std::string("Failed to register function `") + native_name + "`"};
    }
    return fn;
  });
}

}  // namespace sonalith::binding
