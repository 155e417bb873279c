# Node-API headers of the Node that runs the tests, and node-addon-api from npm.
find_program(NODE_EXECUTABLE node REQUIRED)
execute_process(
  COMMAND ${NODE_EXECUTABLE} -p "require('path').resolve(process.execPath, '..', '..', 'include', 'node')"
  OUTPUT_VARIABLE NODE_INCLUDE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT EXISTS ${NODE_INCLUDE_DIR}/node_api.h)
  message(FATAL_ERROR "node_api.h not found under ${NODE_INCLUDE_DIR}")
endif()
set(NODE_ADDON_API_DIR ${CMAKE_SOURCE_DIR}/node_modules/node-addon-api)
if(NOT EXISTS ${NODE_ADDON_API_DIR}/napi.h)
  message(FATAL_ERROR "node-addon-api is missing: run scripts/install-deps")
endif()

# Node-API headers only, for code that binds the functions itself at run time.
add_library(node_api_headers INTERFACE)
target_include_directories(node_api_headers SYSTEM INTERFACE ${NODE_INCLUDE_DIR})
target_compile_definitions(node_api_headers INTERFACE NAPI_VERSION=8)

# node-addon-api with native exceptions off, as every plug-in uses it.
add_library(node_addon_api INTERFACE)
target_include_directories(node_addon_api SYSTEM INTERFACE ${NODE_ADDON_API_DIR})
target_compile_definitions(node_addon_api INTERFACE NAPI_DISABLE_CPP_EXCEPTIONS)
target_link_libraries(node_addon_api INTERFACE node_api_headers)

# brevvo_add_addon(NAME SOURCES...): a Node-API plug-in bundle NAME.node whose Node-API symbols
# resolve against the host process when it is loaded.
function(brevvo_add_addon name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".node"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
  target_link_libraries(${name} PRIVATE node_addon_api)
endfunction()
