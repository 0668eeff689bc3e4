# Probes the symbol check: compiles the probe SOURCE with the exact flags of the first file of
# FROM into an object, adds it to the game (AS game) or to the core (AS runtime), and runs
# check_module_links.cmake, which must fail with one line, matching the regular expression REFUSAL.
# Usage: cmake -DNAME=<probe> -DSOURCE_DIR=<repo> -DBUILD_DIR=<build tree> -DSOURCE=<cpp>
#              -DFROM=<dir> -DAS=game|runtime -DREFUSAL=<regex> -DGRAPH=<graph> -DREADELF=<readelf>
#              -P probe_symbols.cmake
cmake_minimum_required(VERSION 3.25)

set(wanted ${FROM})
include(${CMAKE_CURRENT_LIST_DIR}/compile_flags.cmake)
if(NOT DEFINED entry_${FROM})
  message(FATAL_ERROR "no file of ${FROM}/ in ${BUILD_DIR}/compile_commands.json")
endif()

set(probe_dir ${BUILD_DIR}/layer_probes/${NAME})
file(MAKE_DIRECTORY ${probe_dir})
set(object ${probe_dir}/${NAME}.o)
flags_of(${FROM} flags)
execute_process(COMMAND ${flags} -c ${SOURCE} -o ${object} WORKING_DIRECTORY ${flags_dir}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the probe should compile with the flags of ${flags_file}:\n${err}")
endif()
message("ok: ${SOURCE} compiles with the flags of ${flags_file}")

if(AS STREQUAL "game")
  set(extra -DGAME_EXTRA=${object})
else()
  set(extra -DRUNTIME_EXTRA=${object})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DGRAPH=${GRAPH} -DREADELF=${READELF} ${extra}
                        -P ${CMAKE_CURRENT_LIST_DIR}/check_module_links.cmake
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCHALL "FAIL: [^\n]*" refusals "${out}${err}")
list(LENGTH refusals count)
string(REGEX MATCH "${REFUSAL}" found "${refusals}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the symbol check passed with ${NAME}.o in it:\n${out}${err}")
elseif(NOT count EQUAL 1 OR NOT found)
  message(FATAL_ERROR "the symbol check failed, but not with one line matching "
                      "\"${REFUSAL}\":\n${out}${err}")
endif()
message("ok: refused: ${refusals}")
