enable_testing()
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)

# brevvo_add_gtest(NAME SOURCES ... LIBS ...): a GoogleTest executable registered with ctest.
#
# One rule for where tests live and what they are called, checked here:
# - a component's tests sit in its own test/ folder (<component>/test/), GoogleTest sources and
#   node:test files (*.test.js) alike;
# - a test target is named <owner>_<component>_test: the deliverable (sonalith, framepump,
#   panescout, voxlet...), `macsim` for the platform or `node_support`, then the component; a
#   deliverable of one component drops the component (voxlet_test).
function(brevvo_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT name MATCHES "^[a-z0-9]+(_[a-z0-9]+)*_test$")
    message(FATAL_ERROR "test target ${name}: name it <owner>_<component>_test")
  endif()
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(source_path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(source_path MATCHES "_test\\.cpp$" AND NOT source_path MATCHES "/test/")
      message(FATAL_ERROR "test target ${name}: ${source} belongs in its component's test/ folder")
    endif()
  endforeach()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "${BREVVO_OUT_DIR}")
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads ${ARG_LIBS})
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
