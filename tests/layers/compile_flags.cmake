# Flags of real files, from the build tree's compilation database: include()d by the probes.
# Sets entry_<folder> for each folder of `wanted` (the first file compiled from it) and defines
# flags_of(<folder> <out>): that file's compile command without its source, output and dependency
# file, with <out>_dir (where it runs) and <out>_file (the file, relative to SOURCE_DIR).

file(READ ${BUILD_DIR}/compile_commands.json commands)
string(JSON entries LENGTH "${commands}")
math(EXPR last "${entries} - 1")
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
  get_filename_component(folder ${rel} DIRECTORY)
  if(folder IN_LIST wanted AND NOT DEFINED entry_${folder})
    set(entry_${folder} ${i})
  endif()
endforeach()

# The compile command of folder `dir` with its source, output and dependency file left out.
function(flags_of dir out)
  set(i ${entry_${dir}})
  string(JSON command GET "${commands}" ${i} command)
  string(JSON workdir GET "${commands}" ${i} directory)
  string(JSON file GET "${commands}" ${i} file)
  separate_arguments(args UNIX_COMMAND "${command}")
  set(kept)
  set(skip FALSE)
  foreach(a ${args})
    if(skip)
      set(skip FALSE)
    elseif(a STREQUAL "-o" OR a STREQUAL "-c" OR a STREQUAL "-MF" OR a STREQUAL "-MT")
      set(skip TRUE)
    elseif(NOT a STREQUAL "-MD")
      list(APPEND kept "${a}")
    endif()
  endforeach()
  set(${out} "${kept}" PARENT_SCOPE)
  set(${out}_dir "${workdir}" PARENT_SCOPE)
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
  set(${out}_file "${rel}" PARENT_SCOPE)
endfunction()

