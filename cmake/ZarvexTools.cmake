# Build-time tools run on the build machine. In a cross build they cannot come from
# this build tree: the build is told where a native build keeps them.
#   zarvex_host_tool(<out-var> <target> <file-name>)
# sets <out-var> to the tool to run in custom commands.
set(ZARVEX_HOST_TOOLS_DIR "" CACHE PATH "Folder of natively built tools for cross builds")

function(zarvex_host_tool out_var target file_name)
  if(CMAKE_CROSSCOMPILING)
    if(NOT ZARVEX_HOST_TOOLS_DIR)
      message(FATAL_ERROR "Cross build: set ZARVEX_HOST_TOOLS_DIR to a native build's tools folder")
    endif()
    set(${out_var} "${ZARVEX_HOST_TOOLS_DIR}/${file_name}" PARENT_SCOPE)
  else()
    set(${out_var} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
  endif()
endfunction()
