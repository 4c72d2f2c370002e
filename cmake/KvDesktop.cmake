# kv_program_desktop_files(<program target> ENTRY <file.desktop> ICON <file.svg> [MIME <file.xml>]): once the program
# is linked, its desktop entry (Exec names @BINDIR@, which scripts/install fills in), its icon and its file types go to
# ${KV_OUT_DIR}/share, from where scripts/install puts them into the user's folders.
function(kv_program_desktop_files target)
  cmake_parse_arguments(D "" "ENTRY;ICON;MIME" "" ${ARGN})
  set(share ${KV_OUT_DIR}/share)
  set(commands
    COMMAND ${CMAKE_COMMAND} -E make_directory ${share}/applications ${share}/icons/hicolor/scalable/apps
    COMMAND ${CMAKE_COMMAND} -E copy ${D_ENTRY} ${share}/applications/
    COMMAND ${CMAKE_COMMAND} -E copy ${D_ICON} ${share}/icons/hicolor/scalable/apps/)
  if(D_MIME)
    list(APPEND commands
      COMMAND ${CMAKE_COMMAND} -E make_directory ${share}/mime/packages
      COMMAND ${CMAKE_COMMAND} -E copy ${D_MIME} ${share}/mime/packages/)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD ${commands} VERBATIM)
endfunction()
