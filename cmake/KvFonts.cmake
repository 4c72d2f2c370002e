# The editors compile their faces in from KV_FONTS_DIR, which scripts/setup fills (scripts/fonts lists the files).
# A folder without them stops the configure with what to run, rather than a compile that fails later for want of a
# file.
function(kv_check_fonts)
  file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/fonts lines REGEX "^ *\"@[^ ]+ [^ ]+ [^ ]+\\.ttf\"$")
  if(NOT lines)
    message(FATAL_ERROR "scripts/fonts names no font files: the font check cannot tell what the editors need")
  endif()
  set(missing "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* ([^ ]+\\.ttf)\"$" "\\1" file "${line}")
    if(NOT EXISTS ${KV_FONTS_DIR}/${file})
      list(APPEND missing ${file})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " names)
    message(FATAL_ERROR "The editors' fonts are missing from ${KV_FONTS_DIR}: ${names}. Run scripts/setup (or "
                        "scripts/fonts, which fetches only the fonts) once in this checkout, or point KV_FONTS_DIR at "
                        "a folder that holds them.")
  endif()
endfunction()
