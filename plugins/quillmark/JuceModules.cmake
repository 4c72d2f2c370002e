# JUCE's modules, compiled once per build type into one static library that the plug-in and the Reader link.
# Only the modules the product needs; curl, the web browser and plug-in hosting are off. Every consumer sees the
# same configuration through the public definitions, so the class layouts agree across the archive boundary.
set(kv_juce_modules juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
                    juce_audio_basics juce_audio_processors)
set(kv_juce_sources)
set(kv_juce_defs JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 JUCE_USE_CURL=0 JUCE_WEB_BROWSER=0 JUCE_VST3_CAN_REPLACE_VST2=0 JUCE_DISPLAY_SPLASH_SCREEN=0
                 JUCE_REPORT_APP_USAGE=0 JUCE_STRICT_REFCOUNTEDPOINTER=1 JUCE_MODAL_LOOPS_PERMITTED=1
                 JUCE_PLUGINHOST_VST3=0 JUCE_PLUGINHOST_LV2=0 JUCE_USE_XSHM=1)
foreach(m ${kv_juce_modules})
  list(APPEND kv_juce_sources ${KV_JUCE_MODULES_DIR}/${m}/${m}.cpp)
  list(APPEND kv_juce_defs JUCE_MODULE_AVAILABLE_${m}=1)
endforeach()

find_package(PkgConfig REQUIRED)
pkg_check_modules(KV_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
# Debian's JUCE uses the system's png and jpeg libraries in place of its own copies.
pkg_check_modules(KV_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(KV_JPEG REQUIRED IMPORTED_TARGET libjpeg)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)  # freetype needs it linked explicitly

add_library(quillmark_juce STATIC ${kv_juce_sources})
target_include_directories(quillmark_juce SYSTEM PUBLIC ${KV_JUCE_MODULES_DIR})
target_compile_definitions(quillmark_juce PUBLIC ${kv_juce_defs} $<IF:$<CONFIG:Debug>,DEBUG=1,NDEBUG=1>)
target_compile_options(quillmark_juce PRIVATE -w)
# JUCE is a dependency, not our code: the AddressSanitizer + UBSan tree builds it without instrumentation (our code's
# accesses and every allocation are still checked), which takes well over half its compile time away. The
# ThreadSanitizer tree must see its locks and atomics, so there it stays instrumented.
if(KV_SANITIZE STREQUAL "address")
  target_compile_options(quillmark_juce PRIVATE -fno-sanitize=all)
endif()
target_link_libraries(quillmark_juce PUBLIC PkgConfig::KV_FREETYPE PkgConfig::KV_PNG PkgConfig::KV_JPEG ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS} rt)
