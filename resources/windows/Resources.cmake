# Windows: the description and the bitmaps as real module resources, compiled by
# the resource compiler into an object that the module links (the same target name
# as the compiled-in table elsewhere). Included from resources/CMakeLists.txt, which
# sets ZARVEX_DESCRIPTION_BIN, ZARVEX_BITMAP_1001..1003 and the scaled bitmaps
# lines (zarvex_rc_scaled, files in ZARVEX_SCALED_BITMAP_FILES).
enable_language(RC)

set(zarvex_rc ${CMAKE_CURRENT_BINARY_DIR}/Zarvex.rc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/Zarvex.rc.in ${zarvex_rc} @ONLY)
set_source_files_properties(${zarvex_rc} PROPERTIES OBJECT_DEPENDS
  "${ZARVEX_DESCRIPTION_BIN};${ZARVEX_BITMAP_1001};${ZARVEX_BITMAP_1002};${ZARVEX_BITMAP_1003};${ZARVEX_SCALED_BITMAP_FILES}")

# ResourceTable.cpp lists them in the form the compiled-in table has elsewhere.
add_library(zarvex_resources OBJECT ${zarvex_rc} ${CMAKE_CURRENT_LIST_DIR}/ResourceTable.cpp)
add_dependencies(zarvex_resources zarvex_description_bin)
target_link_libraries(zarvex_resources PRIVATE zarvex_platform)
# The project's compiler warnings and code options mean nothing to windres: they
# go to the C++ source only.
get_target_property(zarvex_resource_options zarvex_resources COMPILE_OPTIONS)
if(zarvex_resource_options)
  list(TRANSFORM zarvex_resource_options REPLACE "^(.+)$" "$<$<COMPILE_LANGUAGE:C,CXX>:\\1>")
  set_property(TARGET zarvex_resources PROPERTY COMPILE_OPTIONS "${zarvex_resource_options}")
endif()

# The files the resources come from, for the Windows tests that compare them.
set_property(GLOBAL PROPERTY ZARVEX_WINDOWS_RESOURCE_FILES
  ${ZARVEX_DESCRIPTION_BIN} ${ZARVEX_BITMAP_1001} ${ZARVEX_BITMAP_1002} ${ZARVEX_BITMAP_1003})
