# Our own code builds warning-free; dependencies are included as system headers so their warnings stay theirs.
function(kv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)
  # GCC 12 at -O3 reports overlapping copies and overflows inside the standard library's inlined code ("literal" +
  # string, an atomic load behind a pointer it cannot prove non-null): shown, not fatal, so a Release build is not
  # stopped by these false alarms.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Wno-error=restrict -Wno-error=stringop-overflow>)
  endif()
endfunction()
