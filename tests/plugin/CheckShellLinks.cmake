# Fails when the shell's test program links the toolkit, the editor or a window
# library: by the libraries its target links, all the way down (CLOSURE, a file
# with one per line, written when the build is configured), and by the code in the
# program itself (PROGRAM, read with NM).
# Run with -DCLOSURE=<file> -DPROGRAM=<path> -DNM=<nm>.
cmake_minimum_required(VERSION 3.19)
set(forbidden "^(zarvex_toolkit|zarvex_vstbinding|zarvex_editor.*|zarvex_platform_(window|headless|x11|win32)|X11::.*|PNG::PNG|.*X11.*|.*png.*|gdi32|comctl32|ole32)$")

file(STRINGS ${CLOSURE} libraries)
if(NOT "zarvex_plugin" IN_LIST libraries)
  message(FATAL_ERROR "the link list does not name the shell (zarvex_plugin): ${libraries}")
endif()
foreach(library IN LISTS libraries)
  if(library MATCHES "${forbidden}")
    message(FATAL_ERROR "the shell's tests link ${library}")
  endif()
endforeach()

if(NOT NM)
  set(NM nm)
endif()
execute_process(COMMAND ${NM} -C --defined-only ${PROGRAM}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${PROGRAM}: ${errors}")
endif()
if(NOT symbols MATCHES "CPluginBasis::")
  message(FATAL_ERROR "no shell code found in ${PROGRAM}")
endif()
foreach(class CView CFrame CBitmap AEffGUIEditor CEditorBasis)
  if(symbols MATCHES "[ :]${class}::")
    message(FATAL_ERROR "${PROGRAM} holds toolkit or editor code (${class})")
  endif()
endforeach()
