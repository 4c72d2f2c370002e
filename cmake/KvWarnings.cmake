# Our own code builds warning-free; dependencies are included as system headers so their warnings stay theirs.
# KV_WERROR (test.sh switches it on): every warning in our code stops the build. Off by default, so a compiler newer
# than CI's, with warnings of its own, still builds a developer's tree.
option(KV_WERROR "Warnings in our own code are errors" OFF)
function(kv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(KV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    # GCC 12 at -O3 reports overlapping copies and overflows inside the standard library's inlined code ("literal" +
    # string, an atomic load behind a pointer it cannot prove non-null): shown, not fatal, so a Release build is not
    # stopped by these false alarms.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Wno-error=restrict -Wno-error=stringop-overflow>)
    endif()
  endif()
endfunction()
