# The include rule, read from the sources (docs/architecture.md, "Layers"): no game file (shell/
# level/ frontend/ camera/ props/ uimotion/ audio/ ads/), no content file (scenes/) and no
# platform/ header names a third-party header, the runtime, or a path climbing out of its root;
# data files are read through platform/data_file.h, so none of them includes a JSON library; the
# game never includes content and platform/ includes nothing of the game. Include roots cannot hide third-party headers (they
# live in /usr/include), hence this scan; the roots themselves are probed by probe_include.cmake.
# Usage: cmake -DSOURCE_DIR=<repo> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)

set(game_dirs shell level frontend camera props uimotion audio ads)
# SDL, OpenAL, SQLite, Bullet, GL/GLES/EGL, X11, tweeny, stb, JSON; then the runtime and escapes.
set(third_party "^(SDL2?/|SDL[._]|AL/|sqlite3|bt[A-Z]|Bullet|LinearMath/|GL/|GLES[0-9]*/|EGL/|KHR/")
string(APPEND third_party "|X11/|tweeny/|stb[_/]|stb\\.h)")
set(json "^nlohmann/")
set(escape "^(runtime/|tests/|app/|\\.\\./|/)")
list(JOIN game_dirs "|" game_alternatives)
set(game_or_content "^(${game_alternatives}|scenes)/")

function(scan dir out_failures)
  set(count 0)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${dir}/*.h ${SOURCE_DIR}/${dir}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
        continue()
      endif()
      set(header ${CMAKE_MATCH_1})
      file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
      set(why)
      if(header MATCHES "${third_party}" OR header MATCHES "${escape}")
        set(why " ")
      elseif(header MATCHES "${json}")
        set(why " (data files are read through platform/data_file.h)")
      elseif(dir STREQUAL "platform" AND header MATCHES "${game_or_content}")
        set(why " (platform/ is the engine's surface; it knows no game)")
      elseif(dir IN_LIST game_dirs AND header MATCHES "^scenes/")
        set(why " (the game never includes content)")
      endif()
      if(why)
        string(STRIP "FAIL: ${rel} includes <${header}>${why}" message)
        message("${message}")
        math(EXPR count "${count} + 1")
      endif()
    endforeach()
  endforeach()
  set(${out_failures} ${count} PARENT_SCOPE)
endfunction()

set(failures 0)
foreach(dir platform ${game_dirs} scenes)
  scan(${dir} n)
  math(EXPR failures "${failures} + ${n}")
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layer rule failure(s)")
endif()
message("layer rule holds")
