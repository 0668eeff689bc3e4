# Tests mirror the code: every folder of tests/ is named after the source folder it tests, with
# "_" for the first "/" (tests/level for level/, tests/runtime_core for runtime/core/,
# tests/tools_harness for tools/harness/). tests/fixture (what the suites share) and tests/layers
# (the build's own rules) are the two that test no folder. A source folder holds code (C, C++ or
# Python), so tests/docs or tests/assets would not pass.
# Usage: cmake -DSOURCE_DIR=<repo> -P check_test_folders.cmake
cmake_minimum_required(VERSION 3.25)

set(shared fixture layers)
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/tests ${SOURCE_DIR}/tests/*)
set(failures 0)
set(checked 0)
foreach(name ${entries})
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/tests/${name} OR name IN_LIST shared)
    continue()
  endif()
  string(REGEX REPLACE "^([^_]+)_" "\\1/" nested "${name}")
  set(tested)
  foreach(candidate ${name} ${nested})
    file(GLOB_RECURSE code ${SOURCE_DIR}/${candidate}/*.cpp ${SOURCE_DIR}/${candidate}/*.h
         ${SOURCE_DIR}/${candidate}/*.c ${SOURCE_DIR}/${candidate}/*.py)
    if(NOT tested AND code)
      set(tested ${candidate})
    endif()
  endforeach()
  if(tested)
    message("ok: tests/${name} tests ${tested}/")
  else()
    set(where "${name}/")
    if(NOT nested STREQUAL name)
      string(APPEND where " or ${nested}/")
    endif()
    message("FAIL: tests/${name} names no source folder (no code in ${where})")
    math(EXPR failures "${failures} + 1")
  endif()
  math(EXPR checked "${checked} + 1")
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} test folder(s) without a source folder")
endif()
message("all ${checked} test folders name a source folder")
