# KV_PCH (clang; test.sh switches it on): our libraries compile against one precompiled header of the standard
# library headers they use most, which parsed again in every file was about two fifths of a library file's compile
# time. A build without it (run.sh's) still shows that every file includes what it uses.
option(KV_PCH "Our libraries share one precompiled standard-library header" OFF)
# The tests' precompiled header holds these too.
set(KV_PCH_HEADERS <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <deque>
    <filesystem> <fstream> <functional> <iomanip> <limits> <map> <memory> <mutex> <optional> <set> <sstream> <string>
    <string_view> <thread> <unordered_map> <utility> <variant> <vector>)

if(KV_PCH)
  # A precompiled header is only used with the flags it was made with; GTK's bring -pthread to some files, so every
  # file gets it.
  add_compile_options(-pthread)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kv_pch_libraries)
endif()

# Once every folder has been read: every C++ library of ours whose flags fit the header's. Not the wrappers with
# hidden visibility, not dependencies compiled with their own warning and sanitizer settings (-w), not libraries with
# a precompiled header of their own (the tests' helpers).
function(kv_pch_libraries)
  set(source ${CMAKE_BINARY_DIR}/kv_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Holds the libraries' precompiled header.\n")
  add_library(kv_pch STATIC EXCLUDE_FROM_ALL ${source})
  target_precompile_headers(kv_pch PRIVATE ${KV_PCH_HEADERS})

  kv_targets_of_type(libraries STATIC_LIBRARY OBJECT_LIBRARY)
  foreach(t ${libraries})
    get_target_property(visibility ${t} CXX_VISIBILITY_PRESET)
    get_target_property(options ${t} COMPILE_OPTIONS)
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    get_target_property(reused ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(t STREQUAL "kv_pch" OR visibility OR "-w" IN_LIST options OR own OR reused OR NOT sources)
      continue()
    endif()
    target_precompile_headers(${t} REUSE_FROM kv_pch)
  endforeach()
endfunction()
