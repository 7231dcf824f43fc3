# Tests of the Win32 back ends and the module's Windows resources; they run under
# Wine (scripts/windows.sh test) and on Windows. Included from this folder's
# CMakeLists.txt.
find_package(GTest REQUIRED)
include(GoogleTest)

set(here ${CMAKE_CURRENT_LIST_DIR})
add_executable(windows_tests ${here}/BaseCodePageTest.cpp ${here}/BaseSystemTest.cpp ${here}/ResourcesTest.cpp)
set_target_properties(windows_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests/windows)
target_link_libraries(windows_tests PRIVATE zarvex_platform GTest::gtest_main)
if(TARGET zarvex_platform_win32)
  target_sources(windows_tests PRIVATE ${here}/Win32FrameTest.cpp)
  target_link_libraries(windows_tests PRIVATE zarvex_platform_window)
endif()

# The resource files as the test program sees them, on Wine's drive.
get_property(drive GLOBAL PROPERTY ZARVEX_TEST_DRIVE)
if(TARGET zarvex_resources)
  get_property(resource_files GLOBAL PROPERTY ZARVEX_WINDOWS_RESOURCE_FILES)
  list(LENGTH resource_files resource_count)
  if(resource_count EQUAL 4)
    list(GET resource_files 0 description_bin)
    list(GET resource_files 1 bitmap_1001)
    list(GET resource_files 2 bitmap_1002)
    list(GET resource_files 3 bitmap_1003)
    target_link_libraries(windows_tests PRIVATE zarvex_resources)
    target_compile_definitions(windows_tests PRIVATE ZARVEX_HAS_RESOURCES=1
      ZARVEX_DESCRIPTION_BIN_FILE="${drive}${description_bin}"
      ZARVEX_BITMAP_1001_FILE="${drive}${bitmap_1001}"
      ZARVEX_BITMAP_1002_FILE="${drive}${bitmap_1002}"
      ZARVEX_BITMAP_1003_FILE="${drive}${bitmap_1003}")
  endif()
endif()

# The editor in a real window, through the module as a host loads it.
if(TARGET Zarvex AND TARGET zarvex_hostlib AND TARGET zarvex_editor)
  target_sources(windows_tests PRIVATE ${here}/EditorWindowTest.cpp)
  target_link_libraries(windows_tests PRIVATE zarvex_hostlib)
  target_compile_definitions(windows_tests PRIVATE ZARVEX_DLL_FILE="${drive}$<TARGET_FILE:Zarvex>")
  add_dependencies(windows_tests Zarvex)
endif()

# The editor on a 192 DPI display: in a Wine prefix of its own (Wine gives every
# program of a prefix the one LogPixels), taking turns on the X display with the
# other window tests.
if(TARGET Zarvex AND TARGET zarvex_hostlib AND CMAKE_CROSSCOMPILING_EMULATOR)
  add_executable(windows_dpi_tests ${here}/EditorDpiTest.cpp)
  set_target_properties(windows_dpi_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests/windows)
  target_link_libraries(windows_dpi_tests PRIVATE zarvex_hostlib GTest::gtest_main)
  target_compile_definitions(windows_dpi_tests PRIVATE ZARVEX_DLL_FILE="${drive}$<TARGET_FILE:Zarvex>")
  add_dependencies(windows_dpi_tests Zarvex)
  add_test(NAME EditorAt192Dpi
           COMMAND bash ${here}/run-at-dpi.sh 192 ${PROJECT_BINARY_DIR}/wineprefix-dpi192
                   ${ZARVEX_WINE} $<TARGET_FILE:windows_dpi_tests>)
  set_tests_properties(EditorAt192Dpi PROPERTIES RESOURCE_LOCK winedesktop TIMEOUT 240)
endif()

# Tests with real windows share one Wine desktop, whose mouse and focus they move:
# one at a time.
set(window_suites "EditorWindowTest.*:Win32FrameTest.*:Win32FrameFactory.*:Win32GuiSession.*")
gtest_discover_tests(windows_tests WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/tests/windows
                     TEST_FILTER "-${window_suites}")
gtest_discover_tests(windows_tests WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/tests/windows
                     TEST_FILTER "${window_suites}" PROPERTIES RESOURCE_LOCK winedesktop)
