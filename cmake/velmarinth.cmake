# Build helpers: each subsystem folder names its pure files (built in both trees) and its Win32
# files (built only for Windows); the libraries are made once every folder has spoken.
define_property(GLOBAL PROPERTY VEL_PURE_SOURCES BRIEF_DOCS "pure sources" FULL_DOCS "pure sources")
define_property(GLOBAL PROPERTY VEL_WIN_SOURCES BRIEF_DOCS "win32 sources" FULL_DOCS "win32 sources")
define_property(GLOBAL PROPERTY VEL_WIN_LIBS BRIEF_DOCS "win32 libraries" FULL_DOCS "win32 libraries")

# vel_sources(PURE a.cpp ... WIN b.cpp ... LIBS winhttp ...)
function(vel_sources)
  cmake_parse_arguments(V "" "" "PURE;WIN;LIBS" ${ARGN})
  foreach(f IN LISTS V_PURE)
    cmake_path(ABSOLUTE_PATH f BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY VEL_PURE_SOURCES ${f})
  endforeach()
  foreach(f IN LISTS V_WIN)
    cmake_path(ABSOLUTE_PATH f BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY VEL_WIN_SOURCES ${f})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VEL_WIN_LIBS ${V_LIBS})
endfunction()

# Precompiled headers: the standard headers most files include are parsed once per library or
# test program instead of once in every file, with <windows.h> in the Win32 ones and the test
# framework in the host tree's test program. The JSON library's header stays out: a file that
# includes it instantiates part of the library's parser whether it uses JSON or not, and a
# precompiled header is included in every file of its target.
set(VEL_PCH_STD <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <filesystem> <functional> <map> <memory>
                <mutex> <optional> <span> <string> <string_view> <thread> <utility> <variant> <vector>)

# vel_core: every pure file. vel_win (Windows only): the Win32 adapters on top of it.
function(vel_finish_libraries)
  get_property(pure GLOBAL PROPERTY VEL_PURE_SOURCES)
  add_library(vel_core STATIC ${pure})
  target_include_directories(vel_core PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(vel_core PUBLIC vel_thirdparty)
  if(WIN32)
    target_link_libraries(vel_core PUBLIC ws2_32)
  else()
    find_package(Threads REQUIRED)
    target_link_libraries(vel_core PUBLIC Threads::Threads)
  endif()
  if(WIN32)
    get_property(win GLOBAL PROPERTY VEL_WIN_SOURCES)
    get_property(libs GLOBAL PROPERTY VEL_WIN_LIBS)
    list(REMOVE_DUPLICATES libs)
    add_library(vel_win STATIC ${win})
    target_link_libraries(vel_win PUBLIC vel_core ${libs})
  endif()
  target_precompile_headers(vel_core PRIVATE ${VEL_PCH_STD})
  if(WIN32)
    target_precompile_headers(vel_win PRIVATE ${VEL_PCH_STD} <windows.h>)
  endif()
endfunction()

# vel_embed_file(<out.cpp> <namespace> <function> <file>): writes a source whose
# `std::string_view <namespace>::<function>()` returns the file's bytes, refreshed when the file
# changes; the caller adds <out.cpp> to its sources.
function(vel_embed_file out ns fn file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} hex HEX)
  file(SIZE ${file} size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," hex "${hex}")
  cmake_path(GET file FILENAME name)
  set(body "// Generated from ${name} when the build is configured; do not edit.\n#include <string_view>\n\nnamespace ${ns} {\nnamespace {\nconst char bytes[] = {${hex} 0};\n}  // namespace\n\nstd::string_view ${fn}() { return {bytes, ${size}}; }\n\n}  // namespace ${ns}\n")
  file(CONFIGURE OUTPUT ${out} CONTENT "${body}" @ONLY)
endfunction()

# vel_test_program(<target> [WINDOWS] [REUSE_FROM <test program>]): a test program's own files
# are built for quick building, not quick running: in the Windows tree with light optimisation,
# which compiles faster than full optimisation and, unlike none, still inlines the small template
# functions: without it every object carries ten times the sections, and the mingw linker takes
# minutes over each test program. The code under test keeps its optimisation in vel_core and
# vel_win. Precompiled: in the host tree the standard headers and the test framework; in the
# Windows tree <windows.h> alone for a WINDOWS program and nothing for the others, since with the
# standard headers precompiled GCC 12 inlines differently at that optimisation and reports false
# array-bounds warnings from the string code in test files that have none. REUSE_FROM: the
# precompiled headers of that program, built once for both; GCC takes them only where every
# definition they were made with is the same, so a shared one is made where no program's own
# definitions are.
function(vel_test_program target)
  cmake_parse_arguments(V "WINDOWS" "REUSE_FROM" "" ${ARGN})
  if(WIN32)
    target_compile_options(${target} PRIVATE -O1)
  endif()
  if(V_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${V_REUSE_FROM})
  elseif(NOT WIN32)
    target_precompile_headers(${target} PRIVATE ${VEL_PCH_STD} <gtest/gtest.h> <gmock/gmock.h>)
  elseif(V_WINDOWS)
    target_precompile_headers(${target} PRIVATE <windows.h>)
  endif()
endfunction()
