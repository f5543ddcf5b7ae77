# Install rules and the Debian package of zonefix.
#
#   cmake --install BUILD --prefix DIR   installs bin/zonefix, share/man/man1/zonefix.1, the
#                                        completions of bash, zsh and fish, and
#                                        share/doc/zonefix/{copyright,changelog.gz}
#   cpack -G DEB                         (in BUILD) makes zonefix_VERSION_ARCH.deb, the same
#                                        bytes for every package of one commit

# Every package carries the time of the last commit (SOURCE_DATE_EPOCH), not of its making.
configure_file(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake ${CMAKE_BINARY_DIR}/source_date.cmake
               @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/source_date.cmake)

# A Windows build packs a zip instead: cmake/package_windows.cmake.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/package_windows.cmake)
  return()
endif()

include(GNUInstallDirs)

set(ZONEFIX_MAINTAINER "The zonefix developers <zonefix@example.org>")
set(ZONEFIX_HOMEPAGE "https://example.org/zonefix")

install(TARGETS zonefix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The page names the version itself; tests/e2e/manual.sh holds it to the project's.
install(FILES ${CMAKE_SOURCE_DIR}/doc/zonefix.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The completions the build made from the option table, each where its shell looks for the
# completions of installed programs.
install(FILES ${ZONEFIX_COMPLETIONS_DIR}/zonefix.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zonefix)
install(FILES ${ZONEFIX_COMPLETIONS_DIR}/_zonefix
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${ZONEFIX_COMPLETIONS_DIR}/zonefix.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

# The copyright file (from LICENSE) and changelog.gz (from CHANGELOG.md) of the package.
set(ZONEFIX_DEBIAN_DOCS ${CMAKE_BINARY_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_command(OUTPUT ${ZONEFIX_DEBIAN_DOCS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT_DIR=${CMAKE_BINARY_DIR}/debian
          -DMAINTAINER=${ZONEFIX_MAINTAINER} -DHOMEPAGE=${ZONEFIX_HOMEPAGE}
          -P ${CMAKE_SOURCE_DIR}/cmake/debian_docs.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/LICENSE
          ${CMAKE_SOURCE_DIR}/cmake/debian_docs.cmake
  COMMENT "Writing the package's copyright file and changelog"
  VERBATIM)
add_custom_target(zonefix_debian_docs ALL DEPENDS ${ZONEFIX_DEBIAN_DOCS})
install(FILES ${ZONEFIX_DEBIAN_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME zonefix)
set(CPACK_PACKAGE_VENDOR "The zonefix developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "moves bulletin-board users' phone numbers from area code 714 to 909")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZONEFIX_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ZONEFIX_HOMEPAGE})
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
# The terminfo library is loaded by name when a terminal is there, so no link names it.
if(ZONEFIX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libtinfo6")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6, libtinfo6")
endif()

# Debian ships manual pages compressed and binaries without the compiler's .comment notes:
# the staged tree gets both before packing.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/prepare_package.cmake @ONLY CONTENT [=[
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "@CMAKE_OBJCOPY@" --remove-section=.comment "${program}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot strip .comment from ${program}")
  endif()
endforeach()
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.[1-9]")
list(FILTER pages INCLUDE REGEX "/man/man[1-9]/[^/]+$")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot compress ${page}")
  endif()
endforeach()
]=])
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/prepare_package.cmake)

# `cpack --config CPackSourceConfig.cmake` packs the sources without build trees or history.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/scratch/" "\\\\.swp$")

include(CPack)
