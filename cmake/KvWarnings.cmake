# Our own code builds warning-free; dependencies are included as system headers so their warnings stay theirs.
function(kv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)
endfunction()
