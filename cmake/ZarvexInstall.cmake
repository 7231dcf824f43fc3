# What `cmake --install` (and `make install`) puts in place: the module and
# zarvex-render, nothing of the tests or benchmarks.
#   <prefix>/bin/zarvex-render
#   <prefix>/lib/vst/Zarvex.so   (hosts and zarvex-render look there)
# ZARVEX_VST_INSTALL_DIR names another folder for the module (an absolute one
# such as ~/.vst for a user's own install).
set(ZARVEX_BIN_INSTALL_DIR "bin" CACHE STRING "Folder of zarvex-render, relative to the prefix")
set(ZARVEX_VST_INSTALL_DIR "lib/vst" CACHE STRING "Folder of the module, relative to the prefix or absolute")
if(TARGET Zarvex)
  install(TARGETS Zarvex LIBRARY DESTINATION ${ZARVEX_VST_INSTALL_DIR} RUNTIME DESTINATION ${ZARVEX_VST_INSTALL_DIR})
endif()
if(TARGET zarvex-render)
  install(TARGETS zarvex-render RUNTIME DESTINATION ${ZARVEX_BIN_INSTALL_DIR})
endif()
