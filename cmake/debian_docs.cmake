# Writes the Debian package's documents into OUTPUT_DIR, run as
#   cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DMAINTAINER=... -DHOMEPAGE=... -P debian_docs.cmake
# changelog.gz: CHANGELOG.md in the Debian changelog format, one entry per "## VERSION (DATE)"
#   heading, its "- " items as "*" items, compressed without a time stamp;
# copyright: the machine-readable copyright file, with the licence text of LICENSE.
cmake_minimum_required(VERSION 3.25)

# The lines of a file, every one kept (also the empty ones); ";" stands as "<semicolon>".
function(read_lines path out)
  file(READ "${path}" text)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(unescape text out)
  string(REPLACE "<semicolon>" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The trailer line of the entry of `date` (YYYY-MM-DD), at noon UTC of that day.
function(trailer date out)
  execute_process(COMMAND date -u -R -d "${date} 12:00:00" OUTPUT_VARIABLE stamp
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "CHANGELOG.md: ${date} is no date")
  endif()
  set(${out} " -- ${MAINTAINER}  ${stamp}\n" PARENT_SCOPE)
endfunction()

read_lines("${SOURCE_DIR}/CHANGELOG.md" lines)
set(changelog "")
set(date "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([0-9][^ ]*) \\(([0-9]+-[0-9]+-[0-9]+)\\)$")
    if(date)
      trailer(${date} end)
      string(APPEND changelog "\n${end}\n")
    endif()
    set(date ${CMAKE_MATCH_2})
    string(APPEND changelog "zonefix (${CMAKE_MATCH_1}) unstable; urgency=medium\n\n")
  elseif(NOT date)
    # The file's own heading and introduction.
  elseif(line MATCHES "^- (.*)$")
    string(APPEND changelog "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  +(.*)$")
    string(APPEND changelog "    ${CMAKE_MATCH_1}\n")
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "CHANGELOG.md: a line that is no item: ${line}")
  endif()
endforeach()
if(NOT date)
  message(FATAL_ERROR "CHANGELOG.md holds no release")
endif()
trailer(${date} end)
string(APPEND changelog "\n${end}")
unescape("${changelog}" changelog)
file(WRITE "${OUTPUT_DIR}/changelog" "${changelog}")
execute_process(COMMAND gzip -9nf "${OUTPUT_DIR}/changelog" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot compress ${OUTPUT_DIR}/changelog")
endif()

# LICENSE: a title, the copyright line, then the permission and the disclaimer.
read_lines("${SOURCE_DIR}/LICENSE" lines)
set(holder "")
set(licence "")
foreach(line IN LISTS lines)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(holder "${CMAKE_MATCH_1}")
  elseif(holder AND line STREQUAL "")
    string(APPEND licence " .\n")
  elseif(holder)
    string(APPEND licence " ${line}\n")
  endif()
endforeach()
if(NOT holder)
  message(FATAL_ERROR "LICENSE holds no copyright line")
endif()
string(REGEX REPLACE "^ \\.\n" "" licence "${licence}")
unescape("${licence}" licence)
file(WRITE "${OUTPUT_DIR}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: zonefix
Upstream-Contact: ${MAINTAINER}
Source: ${HOMEPAGE}

Files: *
Copyright: ${holder}
License: Expat
${licence}")
