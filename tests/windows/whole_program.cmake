# The tests of the Windows build, under Wine: the unit tests of the Windows twins, found when ctest starts
# (PRE_TEST, so that building needs no Wine), the headless checks on the sample board and on
# boards inside disk images, and
# the console screens in tmux panes, compared cell by cell with those of the Linux zonefix,
# which is built here for them with the build machine's compiler. One lasting wineserver, started and stopped by the `wine`
# fixture, serves them all; the prefix is the build tree's wine-prefix.
set(ZONEFIX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(ZONEFIX_WINE_RUN ${CMAKE_SOURCE_DIR}/scripts/wine-run)
# The GoogleTest programs run through wine-gtest, which takes their verdict from their own
# report where Wine's exit status is Wine's own fault.
set(ZONEFIX_WINE_GTEST ${CMAKE_SOURCE_DIR}/scripts/wine-gtest)
add_test(NAME wine.start COMMAND ${ZONEFIX_WINE_RUN} --prefix ${ZONEFIX_WINE_PREFIX} --start)
add_test(NAME wine.stop COMMAND ${ZONEFIX_WINE_RUN} --prefix ${ZONEFIX_WINE_PREFIX} --stop)
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)

# The unit tests of the Windows twins, over the program's own libraries.
file(GLOB_RECURSE ZONEFIX_WINDOWS_TESTS CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/windows_*_test.cc)
add_executable(zonefix_windows_tests ${ZONEFIX_WINDOWS_TESTS})
target_link_libraries(zonefix_windows_tests PRIVATE zonefix_core GTest::gtest GTest::gtest_main)
target_include_directories(zonefix_windows_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(zonefix_windows_tests PRIVATE ZONEFIX_TIME_FACTOR=${ZONEFIX_TIME_FACTOR})
set_property(TARGET zonefix_windows_tests PROPERTY CROSSCOMPILING_EMULATOR ${ZONEFIX_WINE_GTEST})
gtest_discover_tests(zonefix_windows_tests
  DISCOVERY_MODE PRE_TEST
  DISCOVERY_TIMEOUT 120
  PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "WINEPREFIX=${ZONEFIX_WINE_PREFIX}" TIMEOUT 120)

add_test(NAME windows.headless_board
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/headless_board.sh ${ZONEFIX_WINE_RUN}
          $<TARGET_FILE:zonefix> ${CMAKE_SOURCE_DIR})
set_tests_properties(windows.headless_board PROPERTIES
  FIXTURES_REQUIRED wine
  ENVIRONMENT "WINEPREFIX=${ZONEFIX_WINE_PREFIX}"
  TIMEOUT 300)

# Boards inside FAT disk images, given as Windows paths.
add_test(NAME windows.image_board
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/image_board.sh ${ZONEFIX_WINE_RUN}
          $<TARGET_FILE:zonefix> ${CMAKE_SOURCE_DIR})
set_tests_properties(windows.image_board PROPERTIES
  FIXTURES_REQUIRED wine
  ENVIRONMENT "WINEPREFIX=${ZONEFIX_WINE_PREFIX}"
  TIMEOUT 300
  SKIP_RETURN_CODE 77)

# Another program that opens ALLUSERS.DAT while the prompt waits.
add_executable(hold_probe ${CMAKE_CURRENT_SOURCE_DIR}/windows/hold_probe.cc)
target_link_options(hold_probe PRIVATE -municode)
add_test(NAME windows.in_use
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/in_use.sh ${ZONEFIX_WINE_RUN}
          $<TARGET_FILE:zonefix> $<TARGET_FILE:hold_probe> ${CMAKE_SOURCE_DIR})
set_tests_properties(windows.in_use PROPERTIES
  FIXTURES_REQUIRED wine
  ENVIRONMENT "WINEPREFIX=${ZONEFIX_WINE_PREFIX}"
  TIMEOUT 300)

# The Linux zonefix from the same sources, the reference of the console screens.
include(ExternalProject)
set(ZONEFIX_LINUX_BUILD ${CMAKE_BINARY_DIR}/linux-reference)
ExternalProject_Add(zonefix_linux_reference
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${ZONEFIX_LINUX_BUILD}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZONEFIX_TESTS=OFF
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${ZONEFIX_LINUX_BUILD}/zonefix)
foreach(case colour cancel no_color large rows24 resize working refusals)
  add_test(NAME windows.console_screens.${case}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/console_screens.sh ${case} ${ZONEFIX_WINE_RUN}
            $<TARGET_FILE:zonefix> ${ZONEFIX_LINUX_BUILD}/zonefix ${CMAKE_SOURCE_DIR})
  set_tests_properties(windows.console_screens.${case} PROPERTIES
    FIXTURES_REQUIRED wine
    ENVIRONMENT "WINEPREFIX=${ZONEFIX_WINE_PREFIX}"
    TIMEOUT 300)
endforeach()

# Started as by a double click: a launcher run as explorer.exe starts zonefix.exe on its
# console and lets go of it; the window then waits for a key. From a command line it does not.
# Each case runs alone: Wine 8 was seen to end a program and the child it started together
# (exit status 1, mid-run) while the unit tests' many short runs came and went on the same
# wineserver; with the machine only busy, never.
add_executable(shell_start ${CMAKE_CURRENT_SOURCE_DIR}/windows/shell_start.cc)
target_link_options(shell_start PRIVATE -municode)
foreach(case shell direct stay)
  add_test(NAME windows.closing_console.${case}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/closing_console.sh ${case}
            ${ZONEFIX_WINE_RUN}
            $<TARGET_FILE:zonefix> $<TARGET_FILE:shell_start> ${CMAKE_SOURCE_DIR})
  set_tests_properties(windows.closing_console.${case} PROPERTIES
    FIXTURES_REQUIRED wine
    ENVIRONMENT "WINEPREFIX=${ZONEFIX_WINE_PREFIX};ZONEFIX_TIME_FACTOR=${ZONEFIX_TIME_FACTOR}"
    TIMEOUT 300
    SKIP_RETURN_CODE 77
    RUN_SERIAL TRUE)
endforeach()

# The zip, its README and its checksum, as cpack makes them (no Wine needed).
add_test(NAME windows.package
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/package.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
set_tests_properties(windows.package PROPERTIES TIMEOUT 120)

# The program's version resource and manifest, read as Windows reads them, and "/?".
add_executable(resource_probe ${CMAKE_CURRENT_SOURCE_DIR}/windows/resource_probe.cc)
target_link_libraries(resource_probe PRIVATE zonefix_platform_files version)
add_test(NAME windows.resources
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/resources.sh ${ZONEFIX_WINE_RUN}
          $<TARGET_FILE:zonefix> $<TARGET_FILE:resource_probe> ${PROJECT_VERSION})
set_tests_properties(windows.resources PROPERTIES
  FIXTURES_REQUIRED wine
  ENVIRONMENT "WINEPREFIX=${ZONEFIX_WINE_PREFIX}"
  TIMEOUT 120)

# The chain itself (a program built here, run under Wine, seen through a pipe) and the
# console twins on their own in a tmux pane, as tests/windows builds them.
add_executable(wine_probe ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine_probe.cc)
add_executable(console_probe ${CMAKE_CURRENT_SOURCE_DIR}/windows/console_probe.cc)
target_link_libraries(console_probe PRIVATE zonefix_platform_console)
add_test(NAME windows.wine_chain
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine_chain.sh ${ZONEFIX_WINE_RUN}
          $<TARGET_FILE:wine_probe>)
add_test(NAME windows.console_keys
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/console_keys.sh ${ZONEFIX_WINE_RUN}
          $<TARGET_FILE:console_probe>)
set_tests_properties(windows.wine_chain windows.console_keys PROPERTIES
  FIXTURES_REQUIRED wine
  ENVIRONMENT "WINEPREFIX=${ZONEFIX_WINE_PREFIX}"
  TIMEOUT 120)
