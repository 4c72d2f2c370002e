# kv_add_test(name SOURCES ... LIBS ... [LABELS ...]): a GoogleTest program registered with ctest.
# Label "tsan" marks tests that also run in the ThreadSanitizer build.
if(KV_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_custom_target(kv_tsan_tests)
endif()

function(kv_add_test name)
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  kv_warnings(${name})
  # The suite's shared test helpers (tests/support) are named from the source root, which not every library gives.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE KV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KV_BINARY_DIR="${CMAKE_BINARY_DIR}"
                                             KV_FONTS_DIR="${KV_FONTS_DIR}")
  # Without DISPLAY, X11 clients (JUCE's among them) try ":0", which may be another test's short-lived private
  # server; its end would then end this test too. A display no server uses keeps headless tests headless.
  set(environment "")
  if("$ENV{DISPLAY}" STREQUAL "")
    set(environment ENVIRONMENT "DISPLAY=:65534")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${environment} LABELS "${T_LABELS}")
  if("tsan" IN_LIST T_LABELS)
    add_dependencies(kv_tsan_tests ${name})
  endif()
endfunction()
