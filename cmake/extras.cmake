# Install rules and the Debian package of zonefix.
#
#   cmake --install BUILD --prefix DIR   installs bin/zonefix and share/man/man1/zonefix.1
#   cpack -G DEB                         (in BUILD) makes zonefix_VERSION_ARCH.deb

# A Windows build packs a zip instead: cmake/package_windows.cmake.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/package_windows.cmake)
  return()
endif()

include(GNUInstallDirs)

install(TARGETS zonefix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The manual page gets the project version in its header and in its --version text.
configure_file(${CMAKE_SOURCE_DIR}/doc/zonefix.1 ${CMAKE_BINARY_DIR}/doc/zonefix.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/doc/zonefix.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME zonefix)
set(CPACK_PACKAGE_VENDOR "zonefix developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "moves bulletin-board users' phone numbers from area code 714 to 909")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "zonefix developers")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Description field: the summary line, then this text as the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "zonefix finds a bulletin board's user file ALLUSERS.DAT through the board's
RODEDEZU.DAT, asks for confirmation and rewrites in place every user record
whose voice or data phone lies in one of the 210 exchanges that moved from
area code 714 to 909, showing each user on a framed 80x25 text screen.")

find_program(ZONEFIX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZONEFIX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()

# Debian ships manual pages compressed: the staged tree gets its pages gzipped before packing.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/compress_manual.cmake @ONLY CONTENT [=[
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.[1-9]")
list(FILTER pages INCLUDE REGEX "/man/man[1-9]/[^/]+$")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot compress ${page}")
  endif()
endforeach()
]=])
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/compress_manual.cmake)

# `cpack --config CPackSourceConfig.cmake` packs the sources without build trees or history.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/scratch/" "\\\\.swp$")

include(CPack)
