# The host layer keeps one implementation per host beside the other: posix_* files for
# POSIX systems, windows_* files for Windows. A build compiles only its own host's files.

# Sets `out` to the files of ARGN that belong to the host being built.
function(zonefix_select_host_sources out)
  set(kept "")
  foreach(file IN LISTS ARGN)
    get_filename_component(name "${file}" NAME)
    if(WIN32 AND name MATCHES "^posix_")
      continue()
    endif()
    if(NOT WIN32 AND name MATCHES "^windows_")
      continue()
    endif()
    list(APPEND kept "${file}")
  endforeach()
  set(${out} "${kept}" PARENT_SCOPE)
endfunction()
