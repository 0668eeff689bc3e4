# The browser build's libraries, under the same target names the desktop's find_package calls
# give: SDL2, Bullet and SQLite built by scripts/web.sh into TETHERED_WEB_DEPS, OpenAL and
# WebGL from emscripten itself, the header-only libraries copied beside them.
set(TETHERED_WEB_DEPS "" CACHE PATH "Where scripts/web.sh installed the browser build's libraries")
if(NOT EXISTS "${TETHERED_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "No browser libraries in TETHERED_WEB_DEPS (\"${TETHERED_WEB_DEPS}\"): "
                      "build with scripts/web.sh")
endif()
set(inc ${TETHERED_WEB_DEPS}/include)
set(lib ${TETHERED_WEB_DEPS}/lib)

function(tethered_web_library name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  cmake_parse_arguments(L "" "" "INCLUDES;LIBS;OPTIONS" ${ARGN})
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${L_INCLUDES}"
                                           INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${L_INCLUDES}"
                                           INTERFACE_LINK_LIBRARIES "${L_LIBS}"
                                           INTERFACE_LINK_OPTIONS "${L_OPTIONS}")
endfunction()

tethered_web_library(SDL2::SDL2 INCLUDES ${inc} ${inc}/SDL2 LIBS ${lib}/libSDL2.a)
tethered_web_library(SQLite::SQLite3 INCLUDES ${inc} LIBS ${lib}/libsqlite3.a)
tethered_web_library(nlohmann_json::nlohmann_json INCLUDES ${inc})
tethered_web_library(OpenAL::OpenAL OPTIONS -lopenal)
# GL/glcorearb.h, copied beside the other headers: the renderer's GL names.
tethered_web_library(tethered_gl_headers INCLUDES ${inc})
# libstb's compiled half is not there: the browser build compiles it from the headers.
add_library(tethered_stb STATIC ${CMAKE_SOURCE_DIR}/web/stb.c)
target_include_directories(tethered_stb SYSTEM PRIVATE ${inc}/stb)
target_compile_options(tethered_stb PRIVATE -w)
tethered_web_library(PkgConfig::STB INCLUDES ${inc}/stb LIBS tethered_stb)
set(BULLET_INCLUDE_DIRS ${inc}/bullet)
set(BULLET_LIBRARIES ${lib}/libBulletDynamics.a ${lib}/libBulletCollision.a ${lib}/libLinearMath.a)
set(TWEENY_INCLUDE_DIR ${inc})
add_library(tweeny INTERFACE)
target_include_directories(tweeny SYSTEM INTERFACE ${TWEENY_INCLUDE_DIR})
add_library(Threads::Threads INTERFACE IMPORTED)
