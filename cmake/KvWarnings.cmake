# Our own code builds warning-free; dependencies are included as system headers so their warnings stay theirs.
function(kv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)
  # The fuzz tree is compiled by clang, whose warnings differ from GCC's: there they are shown, not fatal.
  if(KV_FUZZ)
    target_compile_options(${target} PRIVATE -Wno-error)
  endif()
endfunction()
