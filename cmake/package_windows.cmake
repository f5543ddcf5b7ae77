# Install rules and the zip of the Windows build (cross-built with MinGW-w64):
#
#   cmake --build BUILD && cpack --config BUILD/CPackConfig.cmake   (or cpack in BUILD)
#
# make zonefix-VERSION-win64.zip, one folder of that name holding zonefix.exe (statically
# linked: no DLL beside it), the manual as plain text (zonefix.txt), the README for Windows
# (README.txt, from doc/README.windows.txt) and the licence (LICENSE.txt), all with Windows
# line ends, and SHA256SUMS beside the zip. The manual is set by groff on the build machine.

# The program's own resources: version and manifest.
include(${CMAKE_CURRENT_LIST_DIR}/windows_resources.cmake)

find_program(ZONEFIX_GROFF groff)
if(NOT ZONEFIX_GROFF)
  message(FATAL_ERROR "the Windows package needs groff for its text manual: apt-get install groff-base")
endif()

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/doc)
set(ZONEFIX_MANUAL_TEXT ${CMAKE_BINARY_DIR}/doc/zonefix.txt)
set(ZONEFIX_README_TEXT ${CMAKE_BINARY_DIR}/doc/README.txt)
set(ZONEFIX_LICENSE_TEXT ${CMAKE_BINARY_DIR}/doc/LICENSE.txt)
# grotty -cbou: no escape sequences, no overstriking; sed: CR LF line ends.
add_custom_command(OUTPUT ${ZONEFIX_MANUAL_TEXT}
  COMMAND sh -c "'${ZONEFIX_GROFF}' -man -Tutf8 -P-cbou '${CMAKE_SOURCE_DIR}/doc/zonefix.1' | sed 's/\$/\\r/' > '${ZONEFIX_MANUAL_TEXT}'"
  DEPENDS ${CMAKE_SOURCE_DIR}/doc/zonefix.1
  COMMENT "Setting the manual as text for Windows"
  VERBATIM)
# The README for Windows, its version filled in, and the licence, with CR LF line ends.
configure_file(${CMAKE_SOURCE_DIR}/doc/README.windows.txt ${CMAKE_BINARY_DIR}/doc/README.windows.txt
               @ONLY)
foreach(pair IN ITEMS "${CMAKE_BINARY_DIR}/doc/README.windows.txt|${ZONEFIX_README_TEXT}"
                      "${CMAKE_SOURCE_DIR}/LICENSE|${ZONEFIX_LICENSE_TEXT}")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 text)
  add_custom_command(OUTPUT ${text}
    COMMAND sh -c "sed 's/\$/\\r/' '${source}' > '${text}'"
    DEPENDS ${source}
    VERBATIM)
endforeach()
add_custom_target(zonefix_windows_documents ALL
  DEPENDS ${ZONEFIX_MANUAL_TEXT} ${ZONEFIX_README_TEXT} ${ZONEFIX_LICENSE_TEXT})

install(TARGETS zonefix RUNTIME DESTINATION .)
install(FILES ${ZONEFIX_MANUAL_TEXT} ${ZONEFIX_README_TEXT} ${ZONEFIX_LICENSE_TEXT} DESTINATION .)

set(CPACK_PACKAGE_NAME zonefix)
set(CPACK_PACKAGE_VENDOR "The zonefix developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${ZONEFIX_DESCRIPTION}")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "zonefix-${PROJECT_VERSION}-win64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)

# SHA256SUMS beside the zip, in the form sha256sum -c reads.
file(WRITE ${CMAKE_BINARY_DIR}/windows_checksums.cmake [=[
# The zip is made in cpack's own tree and then copied, as it is, to CPACK_PACKAGE_DIRECTORY.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${package}" NAME)
  file(SHA256 "${package}" sum)
  file(WRITE "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS" "${sum}  ${name}\n")
endforeach()
]=])
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/windows_checksums.cmake)

include(CPack)
