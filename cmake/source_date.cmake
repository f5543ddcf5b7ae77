# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE): unless SOURCE_DATE_EPOCH is set
# already, it becomes the time of the last commit of the sources (of CMakeLists.txt in a tree
# without history), so that every file in the package carries that time and two packages of
# one commit are the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "@CMAKE_SOURCE_DIR@" log -1 --format=%ct
                  OUTPUT_VARIABLE zonefix_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE zonefix_no_history ERROR_QUIET)
  if(zonefix_no_history OR NOT zonefix_epoch MATCHES "^[0-9]+$")
    file(TIMESTAMP "@CMAKE_SOURCE_DIR@/CMakeLists.txt" zonefix_epoch "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${zonefix_epoch}")
endif()
