#pragma once
// The Node-API functions this library calls, bound by name in the running host program each
// time the module entry runs. Nothing here is linked against Node: the library loads into
// any host that exports Node-API, and a function the host lacks reports itself when called.
#include <node_api.h>

#include <atomic>

namespace sonalith::binding {

#define SONALITH_NODE_API_FUNCTIONS(X)                                                           \
  X(napi_adjust_external_memory)                                                                 \
  X(napi_check_object_type_tag)                                                                  \
  X(napi_create_arraybuffer)                                                                     \
  X(napi_create_double)                                                                          \
  X(napi_create_error)                                                                           \
  X(napi_create_external_arraybuffer)                                                            \
  X(napi_create_function)                                                                        \
  X(napi_create_int32)                                                                           \
  X(napi_create_object)                                                                          \
  X(napi_create_reference)                                                                       \
  X(napi_create_string_utf8)                                                                     \
  X(napi_create_typedarray)                                                                      \
  X(napi_create_uint32)                                                                          \
  X(napi_define_class)                                                                           \
  X(napi_define_properties)                                                                      \
  X(napi_delete_reference)                                                                       \
  X(napi_get_and_clear_last_exception)                                                           \
  X(napi_get_boolean)                                                                            \
  X(napi_get_cb_info)                                                                            \
  X(napi_get_instance_data)                                                                      \
  X(napi_get_named_property)                                                                     \
  X(napi_get_new_target)                                                                         \
  X(napi_get_null)                                                                               \
  X(napi_get_typedarray_info)                                                                    \
  X(napi_get_undefined)                                                                          \
  X(napi_get_value_bool)                                                                         \
  X(napi_get_value_double)                                                                       \
  X(napi_get_value_int32)                                                                        \
  X(napi_get_value_string_utf8)                                                                  \
  X(napi_get_value_uint32)                                                                       \
  X(napi_is_exception_pending)                                                                   \
  X(napi_set_instance_data)                                                                      \
  X(napi_set_named_property)                                                                     \
  X(napi_throw)                                                                                  \
  X(napi_throw_error)                                                                            \
  X(napi_type_tag_object)                                                                        \
  X(napi_typeof)                                                                                 \
  X(napi_unwrap)                                                                                 \
  X(napi_wrap)

// One slot per function. Slots are atomics because a later environment's entry (a Worker) may
// rebind them while another thread calls through them; the values never actually change.
struct NodeApi {
#define SONALITH_SLOT(name) std::atomic<decltype(&::name)> name;
  SONALITH_NODE_API_FUNCTIONS(SONALITH_SLOT)
#undef SONALITH_SLOT
};

NodeApi& node_api();

// Looks every function up in the host program; a missing one is bound to a substitute that
// writes "Node-API symbol NAME has not been loaded" to standard error and fails.
void bind_node_api();

}  // namespace sonalith::binding

// Calls a bound Node-API function: NAPI(napi_create_object)(env, &result).
#define NAPI(name) (::sonalith::binding::node_api().name.load(std::memory_order_relaxed))
