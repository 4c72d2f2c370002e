# add_kv_plugin(<product_lib> NAME "<deliverable name>" [FORMATS VST3 CLAP APP] [TEST_FIXTURE]
#               [APP_NAME "<display name>" APP_FILE "<program file>" APP_WORD <instance word>
#                APP_VARIANT ANALYSER|MIX APP_VERSION <version>])
# Links a product's static library with each format's wrapper into its deliverable:
#   ${KV_OUT_DIR}/vst3/<name>.vst3/Contents/x86_64-linux/<name>.so and ${KV_OUT_DIR}/clap/<name>.clap.
# Targets are <product_lib>_vst3 and <product_lib>_clap. Only the entry points are exported.
# APP (only when named in FORMATS): a standalone program of the library and apps/shell, target <product_lib>_app,
#   ${KV_OUT_DIR}/bin/<program file>; APP_NAME defaults to NAME, APP_FILE to APP_NAME, APP_WORD to NAME in lower case,
#   APP_VARIANT to MIX; its desktop entry and icon are apps/shell/desktop/kv-<word>.desktop and .svg. APP_VERSION (what --version says, the plug-in's own version) is needed.
# TEST_FIXTURE: a plug-in made only for tests; the VST3 bundle, the CLAP file and the program go to the current binary
# folder instead of the installed deliverables.
set(KV_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/KvDesktop.cmake)
# A module target needs one source of its own; all its code comes from the libraries it links.
set(KV_MODULE_STUB ${CMAKE_BINARY_DIR}/kv_module_stub.cpp)
file(CONFIGURE OUTPUT ${KV_MODULE_STUB} CONTENT "// A plug-in module's code comes from the libraries it links.\n")

# kv_vst3_moduleinfo(<module target> <bundle> [<replaced class id>...]): after linking, kvmoduleinfo loads the module
# and writes the bundle's Contents/Resources/moduleinfo.json from its factory. The modules of KV_VST3_BUNDLES are
# listed in the global property KV_VST3_MODULES, so tests of every bundle can be built after them.
function(kv_vst3_moduleinfo target bundle)
  # A module's leaks are for its own tests to report, not for the build step.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:kvmoduleinfo> "${bundle}" ${ARGN}
    VERBATIM)
  add_dependencies(${target} kvmoduleinfo)
  get_property(bundles GLOBAL PROPERTY KV_VST3_BUNDLES)
  if("${bundle}" IN_LIST bundles)
    set_property(GLOBAL APPEND PROPERTY KV_VST3_MODULES ${target})
  endif()
endfunction()

function(add_kv_plugin lib)
  cmake_parse_arguments(P "TEST_FIXTURE" "NAME;APP_NAME;APP_FILE;APP_WORD;APP_VARIANT;APP_VERSION" "FORMATS" ${ARGN})
  if(NOT P_FORMATS)
    set(P_FORMATS VST3 CLAP)
  endif()

  if("VST3" IN_LIST P_FORMATS AND TARGET kit_vst3)
    set(t ${lib}_vst3)
    if(P_TEST_FIXTURE)
      set(bundle "${CMAKE_CURRENT_BINARY_DIR}/${P_NAME}.vst3")
    else()
      set(bundle "${KV_OUT_DIR}/vst3/${P_NAME}.vst3")
      set_property(GLOBAL APPEND PROPERTY KV_VST3_BUNDLES "${bundle}")
    endif()
    # The exported entry points, compiled once, go into each module as objects of its own; the rest of the wrapper
    # comes whole from kit_vst3.
    if(NOT TARGET kv_vst3_entry)
      get_target_property(entry kit_vst3 KV_ENTRY_SOURCE)
      add_library(kv_vst3_entry OBJECT ${entry})
      kv_warnings(kv_vst3_entry)
      target_link_libraries(kv_vst3_entry PRIVATE kit_vst3)
      set_target_properties(kv_vst3_entry PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    endif()
    add_library(${t} MODULE $<TARGET_OBJECTS:kv_vst3_entry>)
    kv_warnings(${t})
    target_link_libraries(${t} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,kit_vst3>" ${lib})
    set_target_properties(${t} PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME "${P_NAME}"
      LIBRARY_OUTPUT_DIRECTORY "${bundle}/Contents/x86_64-linux"
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_link_options(${t} PRIVATE ${KV_MODULE_NO_UNDEFINED} -Wl,--version-script=${KV_CMAKE_DIR}/vst3-exports.map)
    set_property(TARGET ${t} APPEND PROPERTY LINK_DEPENDS ${KV_CMAKE_DIR}/vst3-exports.map)
    kv_vst3_moduleinfo(${t} "${bundle}")
  endif()

  if("CLAP" IN_LIST P_FORMATS AND TARGET kit_clap)
    set(t ${lib}_clap)
    if(P_TEST_FIXTURE)
      set(clap_dir "${CMAKE_CURRENT_BINARY_DIR}")
    else()
      set(clap_dir "${KV_OUT_DIR}/clap")
      set_property(GLOBAL APPEND PROPERTY KV_CLAP_FILES "${clap_dir}/${P_NAME}.clap")
    endif()
    add_library(${t} MODULE ${KV_MODULE_STUB})
    target_link_libraries(${t} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,kit_clap>" ${lib})
    set_target_properties(${t} PROPERTIES PREFIX "" SUFFIX ".clap" OUTPUT_NAME "${P_NAME}"
      LIBRARY_OUTPUT_DIRECTORY "${clap_dir}"
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_link_options(${t} PRIVATE ${KV_MODULE_NO_UNDEFINED} -Wl,--version-script=${KV_CMAKE_DIR}/clap-exports.map)
    set_property(TARGET ${t} APPEND PROPERTY LINK_DEPENDS ${KV_CMAKE_DIR}/clap-exports.map)
  endif()

  if("APP" IN_LIST P_FORMATS AND TARGET kv_shell_gtk)
    set(t ${lib}_app)
    if(NOT P_APP_NAME)
      set(P_APP_NAME "${P_NAME}")
    endif()
    if(NOT P_APP_FILE)
      set(P_APP_FILE "${P_APP_NAME}")
    endif()
    if(NOT P_APP_WORD)
      string(TOLOWER "${P_NAME}" P_APP_WORD)
    endif()
    if(NOT P_APP_VERSION)
      message(FATAL_ERROR "add_kv_plugin(${lib} ... APP): APP_VERSION missing")
    endif()
    set(analyser 0)
    if(P_APP_VARIANT STREQUAL "ANALYSER")
      set(analyser 1)
    endif()
    add_executable(${t} ${KV_APP_MAIN})
    kv_warnings(${t})
    target_link_libraries(${t} PRIVATE kv_shell_gtk ${lib})
    target_compile_definitions(${t} PRIVATE KV_APP_DISPLAY_NAME="${P_APP_NAME}" KV_APP_WORD="${P_APP_WORD}"
                                            KV_APP_ANALYSER=${analyser} KV_APP_FILE="${P_APP_FILE}"
                                            KV_APP_VERSION="${P_APP_VERSION}")
    if(P_TEST_FIXTURE)
      set_target_properties(${t} PROPERTIES OUTPUT_NAME "${P_APP_FILE}" RUNTIME_OUTPUT_DIRECTORY
                                                                          "${CMAKE_CURRENT_BINARY_DIR}")
    else()
      set_target_properties(${t} PROPERTIES OUTPUT_NAME "${P_APP_FILE}" RUNTIME_OUTPUT_DIRECTORY "${KV_OUT_DIR}/bin")
      set_property(GLOBAL APPEND PROPERTY KV_APP_PROGRAMS "${KV_OUT_DIR}/bin/${P_APP_FILE}")
      # The desktop's menu entry and icon of the program, kept with the shell: desktop/kv-<word>.desktop and .svg.
      get_filename_component(shell_dir ${KV_APP_MAIN} DIRECTORY)
      if(EXISTS ${shell_dir}/desktop/kv-${P_APP_WORD}.desktop)
        kv_program_desktop_files(${t} ENTRY ${shell_dir}/desktop/kv-${P_APP_WORD}.desktop
                                 ICON ${shell_dir}/desktop/kv-${P_APP_WORD}.svg)
      endif()
    endif()
  endif()

  # The product's screenshot program, when tools/kvshot is part of the build.
  if(COMMAND kv_add_kvshot AND TARGET kvshot_main AND NOT P_TEST_FIXTURE)
    kv_add_kvshot(${lib} NAME "${P_NAME}" FORMATS ${P_FORMATS})
  endif()
endfunction()

# kv_targets_of_type(<var> <type>...): every target of the tree of one of the types (MODULE_LIBRARY, STATIC_LIBRARY,
# ...), for callers that run once every folder has been read. kv_module_targets(<var>): the plug-in modules, test
# fixtures among them.
function(kv_targets_of_type var)
  set(found)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type IN_LIST ARGN)
        list(APPEND found ${t})
      endif()
    endforeach()
  endwhile()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

function(kv_module_targets var)
  kv_targets_of_type(found MODULE_LIBRARY)
  set(${var} ${found} PARENT_SCOPE)
endfunction()
