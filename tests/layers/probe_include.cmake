# Probes an include root with real files' flags: a file that includes HEADER is preprocessed with
# the exact flags (compile_commands.json) of the first file of each folder in FROM and must be
# refused because HEADER is not found; as controls, each of ALLOWED is found with the same flags,
# and HEADER with the flags of CONTROL_FROM (so the refusal comes from the root, not the header).
# Which files an include reaches is the preprocessor's business, so nothing is compiled.
# Usage: cmake -DNAME=<probe> -DSOURCE_DIR=<repo> -DBUILD_DIR=<build tree> -DHEADER=<h>
#              "-DFROM=<dir;...>" "-DALLOWED=<h;...>" -DCONTROL_FROM=<dir> -P probe_include.cmake
cmake_minimum_required(VERSION 3.25)

set(wanted ${FROM} ${CONTROL_FROM})
include(${CMAKE_CURRENT_LIST_DIR}/compile_flags.cmake)

set(probe_dir ${BUILD_DIR}/layer_probes/${NAME})
file(MAKE_DIRECTORY ${probe_dir})
function(probe_file header out)
  string(MAKE_C_IDENTIFIER "${header}" stem)
  set(path ${probe_dir}/${stem}.cpp)
  file(WRITE ${path} "#include \"${header}\"\n")
  set(${out} ${path} PARENT_SCOPE)
endfunction()

set(failures 0)
# Preprocesses `header` with the flags of `dir`; expect_ok FALSE: must fail, not finding it.
function(probe dir header expect_ok)
  flags_of(${dir} flags)
  probe_file(${header} source)
  execute_process(COMMAND ${flags} -E -o /dev/null ${source} WORKING_DIRECTORY ${flags_dir}
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
  string(FIND "${err}" "${header}: No such file" not_found)
  set(bad 1)
  if(expect_ok AND NOT rc EQUAL 0)
    message("FAIL: ${header} should be found with the flags of ${flags_file}:\n${err}")
  elseif(NOT expect_ok AND rc EQUAL 0)
    message("FAIL: ${header} was found with the flags of ${flags_file}")
  elseif(NOT expect_ok AND not_found EQUAL -1)
    message("FAIL: ${header} with the flags of ${flags_file} failed for another reason:\n${err}")
  else()
    set(bad 0)
    if(expect_ok)
      message("ok: ${header} is found with the flags of ${flags_file}")
    else()
      string(REGEX MATCH "[^\n]*No such file[^\n]*" line "${err}")
      message("ok: refused with the flags of ${flags_file}: ${line}")
    endif()
  endif()
  math(EXPR n "${failures} + ${bad}")
  set(failures ${n} PARENT_SCOPE)
endfunction()

if(NOT DEFINED entry_${CONTROL_FROM})
  message(FATAL_ERROR "no file of ${CONTROL_FROM}/ in ${BUILD_DIR}/compile_commands.json")
endif()
probe(${CONTROL_FROM} ${HEADER} TRUE)
set(probed 0)
foreach(dir ${FROM})
  if(NOT DEFINED entry_${dir})
    continue()  # a folder with headers only
  endif()
  math(EXPR probed "${probed} + 1")
  probe(${dir} ${HEADER} FALSE)
  foreach(h ${ALLOWED})
    probe(${dir} ${h} TRUE)
  endforeach()
endforeach()
list(LENGTH FROM asked)
if(probed LESS 2)
  message(FATAL_ERROR "found the flags of only ${probed} of ${asked} folders")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} probe failure(s)")
endif()
message("${HEADER} is refused from all ${probed} folders that compile files")
