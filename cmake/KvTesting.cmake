# kv_add_test(name SOURCES ... LIBS ... [LABELS ...]): a GoogleTest program registered with ctest.
# Label "tsan" marks tests that also run in the ThreadSanitizer build. Every test also carries the label of what it
# tests (kv_test_area): `ctest -L levora` runs Levora's tests, and target kv_levora_tests builds their programs.
# kv_add_test_library(name SOURCES ... LIBS ...): helpers that several test programs share, compiled once with the
# tests' settings; a program names the library in LIBS instead of listing the helper's sources.
# KV_TEST_PCH: every test compiles against one precompiled GoogleTest + GoogleMock header, which is most of a small
# test's compile time (clang; test.sh switches it on).
option(KV_TEST_PCH "Tests share one precompiled GoogleTest header" OFF)
# KV_TEST_SYNTAX (test.sh's GCC tree): target kv_test_syntax checks every source of the test programs and their
# libraries with the compiler's -fsyntax-only, so its warnings and errors in them show at a fraction of a build's cost;
# nothing is linked or run, and no library of ours is built for it. ccache keeps the checks and their warnings, and a
# check passed is not run again until its source or a header changes (cmake/kv-syntax-check).
option(KV_TEST_SYNTAX "Target kv_test_syntax checks every test source without compiling it" OFF)
if(KV_TEST_SYNTAX)
  # Else a library's generated sources (the embedded fonts) wait for the libraries it links, JUCE's among them.
  set(CMAKE_OPTIMIZE_DEPENDENCIES ON)
endif()
# The products by their labels; a case whose parameter names one (".../Levora_VST3", ".../KVDuovex") carries its label
# too, wherever its program is declared.
set(KV_PRODUCT_LABELS stiltor orbestin ferrowin zendrel brakkor levora versamo duovex glimra chronalt quillmark pondrel)

# kv_test_area(out name): the label of what the test program or fuzz target `name` declared in the current folder
# tests. A name that starts with a product's ("levora_editor_tests", "chronalt_state") is that product's, wherever
# the kit declares it; else the folder says it: plugins/<product>, apps/pondrel, apps/quillmark-reader (quillmark),
# apps/shell (shell), tools/ (tools), platform/, shared/, and the kit's own folders and tests/ (kit). Empty when none
# fits (fuzz/'s readers of shared files).
function(kv_test_area out name)
  string(TOLOWER "${name}" lower)
  foreach(product IN LISTS KV_PRODUCT_LABELS)
    if(lower MATCHES "^${product}_")
      set(${out} ${product} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(area "")
  if(lower MATCHES "^(kvhost|kvshot)_")
    set(area tools)
  elseif(lower MATCHES "^kit_")
    set(area kit)
  elseif(folder MATCHES "^plugins/([^/]+)")
    set(area ${CMAKE_MATCH_1})
  elseif(folder MATCHES "^apps/quillmark-reader(/|$)")
    set(area quillmark)
  elseif(folder MATCHES "^apps/([^/]+)")
    set(area ${CMAKE_MATCH_1})
  elseif(folder MATCHES "^(tools|platform|shared|kit)(/|$)")
    set(area ${CMAKE_MATCH_1})
  elseif(folder MATCHES "^tests/")
    set(area kit)
  endif()
  set(${out} ${area} PARENT_SCOPE)
endfunction()

# kv_label_tests(TESTS test... [NEEDS target...]): tests declared with add_test in the current folder (a script, a
# program run whole) get the label of what they test as well, as kv_add_test gives its programs, and the label's
# kv_<label>_tests target builds the targets they run.
function(kv_label_tests)
  cmake_parse_arguments(L "" "" "TESTS;NEEDS" ${ARGN})
  foreach(test IN LISTS L_TESTS)
    kv_test_area(area ${test})
    if(area)
      set_property(TEST ${test} APPEND PROPERTY LABELS ${area})
      kv_area_target_needs(${area} ${L_NEEDS})
    endif()
  endforeach()
endfunction()

# Target kv_<area>_tests builds these targets.
function(kv_area_target_needs area)
  if(NOT TARGET kv_${area}_tests)
    add_custom_target(kv_${area}_tests)
  endif()
  if(ARGN)
    add_dependencies(kv_${area}_tests ${ARGN})
  endif()
endfunction()

# After the discovered cases of program `name` are known to ctest: a case whose parameter names a product gets that
# product's label beside the program's `labels`.
function(kv_label_cases_by_product name labels)
  set(script "")
  foreach(product IN LISTS KV_PRODUCT_LABELS)
    if(NOT product IN_LIST labels)
      string(SUBSTRING ${product} 0 1 first)
      string(SUBSTRING ${product} 1 -1 rest)
      string(TOUPPER ${first} first)
      string(APPEND script "  if(test MATCHES \"/(KV_?)?${first}${rest}([^a-z]|$)\")\n    list(APPEND labels ${product})\n  endif()\n")
    endif()
  endforeach()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_product_labels.cmake)
  file(WRITE ${file} "foreach(test IN LISTS ${name}_TESTS)\n  set(labels \"${labels}\")\n${script}"
                     "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"\${labels}\")\nendforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

if(KV_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_custom_target(kv_tsan_tests)
  if(KV_TEST_SYNTAX)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kv_test_syntax_target)
  endif()
endif()

# Beside test program or library `t`, once its folder has been read (its imported libraries are known only there): an
# object library of its sources with its settings, its libraries and -fsyntax-only. Only the objects are asked for,
# so a check waits for the headers that libraries generate, not for the libraries, modules and programs a test
# program needs built before it runs.
function(kv_test_syntax_of t)
  get_target_property(sources ${t} SOURCES)
  list(FILTER sources INCLUDE REGEX "^[^$].*\\.(c|cpp)$")
  add_library(${t}_syntax OBJECT EXCLUDE_FROM_ALL ${sources})
  foreach(property INCLUDE_DIRECTORIES LINK_LIBRARIES)
    get_target_property(value ${t} ${property})
    if(value)
      set_property(TARGET ${t}_syntax PROPERTY ${property} "${value}")
    endif()
  endforeach()
  # A parent folder may still add definitions (the paths of the modules a test loads): read when generating.
  set_target_properties(${t}_syntax PROPERTIES COMPILE_DEFINITIONS $<TARGET_PROPERTY:${t},COMPILE_DEFINITIONS>
                                               COMPILE_OPTIONS $<TARGET_PROPERTY:${t},COMPILE_OPTIONS>)
  # Checked as the test programs are compiled (position-independent executable code), which the header was made for.
  set_target_properties(${t}_syntax PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${t}_syntax PRIVATE -fPIE -fsyntax-only)
  foreach(lang C CXX)
    set(launcher ${PROJECT_SOURCE_DIR}/cmake/kv-syntax-check ${CMAKE_${lang}_COMPILER_LAUNCHER})
    set_property(TARGET ${t}_syntax PROPERTY ${lang}_COMPILER_LAUNCHER ${launcher})
  endforeach()
  kv_test_use_pch(${t}_syntax)
  set_property(GLOBAL APPEND PROPERTY KV_TEST_SYNTAX_OBJECTS $<TARGET_OBJECTS:${t}_syntax>)
endfunction()

function(kv_test_syntax_target)
  get_property(checks GLOBAL PROPERTY KV_TEST_SYNTAX_OBJECTS)
  add_custom_target(kv_test_syntax DEPENDS ${checks})
endfunction()

# What every test program is compiled with.
function(kv_test_settings target)
  kv_warnings(${target})
  # The suite's shared test helpers (tests/support) are named from the source root, which not every library gives.
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE KV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KV_BINARY_DIR="${CMAKE_BINARY_DIR}"
                                               KV_FONTS_DIR="${KV_FONTS_DIR}")
  # The fuzzer's coverage is for the code the fuzz targets link; no test's own code is linked there, and the
  # instrumentation is about a seventh of a test file's compile time.
  if(KV_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
endfunction()

# The header is compiled once, in a program of its own with the tests' settings, since a precompiled header is only
# used with the flags it was made with. Made with the first test, when every setting it needs is known.
function(kv_test_pch_holder)
  set(source ${CMAKE_BINARY_DIR}/kv_test_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Holds the tests' precompiled header.\n")
  add_executable(kv_test_pch EXCLUDE_FROM_ALL ${source})
  kv_test_settings(kv_test_pch)
  target_link_libraries(kv_test_pch PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  target_precompile_headers(kv_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h> ${KV_PCH_HEADERS})
endfunction()

function(kv_test_use_pch target)
  if(KV_TEST_PCH)
    if(NOT TARGET kv_test_pch)
      kv_test_pch_holder()
    endif()
    target_precompile_headers(${target} REUSE_FROM kv_test_pch)
  endif()
endfunction()

function(kv_add_test_library name)
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${T_SOURCES})
  kv_test_settings(${name})
  target_link_libraries(${name} PUBLIC ${T_LIBS} GTest::gtest GTest::gmock)
  # Its code goes only into test programs, so it is compiled as theirs is (position-independent executable code),
  # which also lets it use their precompiled header.
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${name} PRIVATE -fPIE)
  kv_test_use_pch(${name})
  if(KV_TEST_SYNTAX)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL kv_test_syntax_of ${name})")  # the name, not the variable
  endif()
endfunction()

function(kv_add_test name)
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  kv_test_settings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  kv_test_use_pch(${name})
  if(KV_TEST_SYNTAX)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL kv_test_syntax_of ${name})")  # the name, not the variable
  endif()
  # Without DISPLAY, X11 clients (JUCE's among them) try ":0", which may be another test's short-lived private
  # server; its end would then end this test too. A display no server uses keeps headless tests headless.
  set(environment "")
  if("$ENV{DISPLAY}" STREQUAL "")
    set(environment ENVIRONMENT "DISPLAY=:65534")
  endif()
  kv_test_area(area ${name})
  set(labels ${T_LABELS} ${area})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${environment} LABELS "${labels}")
  kv_label_cases_by_product(${name} "${labels}")
  if(area)
    kv_area_target_needs(${area} ${name})
  endif()
  if("tsan" IN_LIST T_LABELS)
    add_dependencies(kv_tsan_tests ${name})
  endif()
endfunction()
