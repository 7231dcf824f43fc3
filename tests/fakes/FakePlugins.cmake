# The fake VST module the tests load in place of the real one, one target per
# variant from the one source: PROFILE is its behaviour (doubler, delay or
# probe, described in FakePlugin.cpp), ENTRY the entry it exports (0
# VSTPluginMain, the default; 1 MAIN; 2 main; 3 none), FILE_NAME the module's
# file name without its suffix where a host looks for one.
function(zarvex_add_fake_plugin target)
  cmake_parse_arguments(PARSE_ARGV 1 fake "" "PROFILE;ENTRY;FILE_NAME" "")
  if(NOT fake_PROFILE)
    message(FATAL_ERROR "zarvex_add_fake_plugin(${target}): PROFILE is missing")
  endif()
  if(NOT DEFINED fake_ENTRY)
    set(fake_ENTRY 0)
  endif()
  add_library(${target} MODULE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/FakePlugin.cpp)
  target_link_libraries(${target} PRIVATE zarvex_standardlib zarvex_vst)
  target_compile_definitions(${target} PRIVATE FAKE_PROFILE=${fake_PROFILE} FAKE_ENTRY=${fake_ENTRY})
  if(fake_FILE_NAME)
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${fake_FILE_NAME})
  endif()
endfunction()
