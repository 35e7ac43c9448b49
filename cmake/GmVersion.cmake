# The door's version, one source for the program and its Debian package:
#   in a checkout     `git describe --tags --always --dirty`, as a Debian version: after a
#                     tag v1.2.3 "1.2.3", "1.2.3+4.gabc1234" (4 commits on), with ".dirty"
#                     for uncommitted changes; before any tag the project's VERSION with
#                     "~" (it sorts before that release): "1.0.0~277.gabc1234"
#   out of a checkout the first line of .tarball-version (tools/check-package writes it in
#                     the tree it copies), else the project's VERSION in CMakeLists.txt
#
#   cmake -DGM_SOURCE_DIR=DIR -P cmake/GmVersion.cmake          prints the version
#   cmake -DGM_SOURCE_DIR=DIR -DGM_VERSION_OUTPUT=FILE -P ...    writes FILE, the definition
#                     of app::buildVersion(), only when it changed (one file to recompile)
cmake_minimum_required(VERSION 3.20)

file(REAL_PATH "${GM_SOURCE_DIR}" source)
file(STRINGS "${source}/CMakeLists.txt" project_line REGEX "^project\\(gm_dt10 VERSION ")
string(REGEX REPLACE "^project\\(gm_dt10 VERSION ([^ )]+).*" "\\1" project_version
  "${project_line}")

function(describe_checkout result)
  find_program(GIT git)
  if(NOT GIT)
    return()
  endif()
  # Only the tree's own checkout: a tree unpacked inside another repository is not one.
  execute_process(COMMAND "${GIT}" -C "${source}" rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    return()
  endif()
  file(REAL_PATH "${top}" top)
  if(NOT top STREQUAL source)
    return()
  endif()
  execute_process(COMMAND "${GIT}" -C "${source}" describe --tags --always --dirty
    OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    return()
  endif()
  set(dirty "")
  if(described MATCHES "-dirty$")
    set(dirty ".dirty")
    string(REGEX REPLACE "-dirty$" "" described "${described}")
  endif()
  # A bare commit name that begins with a digit looks like a tag: ask whether it is one.
  execute_process(COMMAND "${GIT}" -C "${source}" rev-parse -q --verify "refs/tags/${described}"
    RESULT_VARIABLE untagged OUTPUT_QUIET ERROR_QUIET)
  if(described MATCHES "^v?([0-9][0-9A-Za-z.~]*)-([0-9]+)-g([0-9a-f]+)$")
    set(version "${CMAKE_MATCH_1}+${CMAKE_MATCH_2}.g${CMAKE_MATCH_3}${dirty}")
  elseif(NOT untagged AND described MATCHES "^v?([0-9][0-9A-Za-z.~]*)$")
    set(version "${CMAKE_MATCH_1}")
    if(dirty)
      set(version "${version}+dirty")
    endif()
  elseif(described MATCHES "^[0-9a-f]+$")
    execute_process(COMMAND "${GIT}" -C "${source}" rev-list --count HEAD
      OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(version "${project_version}~${count}.g${described}${dirty}")
  else()
    return()
  endif()
  set(${result} "${version}" PARENT_SCOPE)
endfunction()

set(version "")
describe_checkout(version)
if(version STREQUAL "" AND EXISTS "${source}/.tarball-version")
  file(STRINGS "${source}/.tarball-version" version LIMIT_COUNT 1)
endif()
if(version STREQUAL "")
  set(version "${project_version}")
endif()

if(NOT DEFINED GM_VERSION_OUTPUT)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${version}")
  return()
endif()
string(CONCAT text "// Written by cmake/GmVersion.cmake at build time.\n"
  "#include \"app/BuildVersion.h\"\n\n"
  "const char* app::buildVersion() { return \"${version}\"; }\n")
if(EXISTS "${GM_VERSION_OUTPUT}")
  file(READ "${GM_VERSION_OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${GM_VERSION_OUTPUT}" "${text}")
