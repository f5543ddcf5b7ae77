# The resources of zonefix.exe: a version resource (product name, version, description) and
# a manifest (the UTF-8 code page where Windows takes it, long paths), compiled with the
# MinGW-w64 windres of the toolchain file.
enable_language(RC)
set(ZONEFIX_DESCRIPTION "moves bulletin-board users' phone numbers from area code 714 to 909")
set(ZONEFIX_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
string(REPLACE "." "," ZONEFIX_VERSION_COMMAS "${ZONEFIX_VERSION_QUAD}")
set(ZONEFIX_MANIFEST ${CMAKE_BINARY_DIR}/windows/zonefix.exe.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/zonefix.exe.manifest ${ZONEFIX_MANIFEST} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/zonefix.rc.in ${CMAKE_BINARY_DIR}/windows/zonefix.rc
  @ONLY)
target_sources(zonefix PRIVATE ${CMAKE_BINARY_DIR}/windows/zonefix.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/windows/zonefix.rc PROPERTIES
  OBJECT_DEPENDS ${ZONEFIX_MANIFEST})
