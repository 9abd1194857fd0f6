# Project-wide compile settings and helpers.

add_library(duckrail_options INTERFACE)
target_compile_options(duckrail_options INTERFACE -Wall -Wextra -Wpedantic)
if(DUCKRAIL_WERROR)
  target_compile_options(duckrail_options INTERFACE -Werror)
endif()
if(DUCKRAIL_SANITIZE)
  target_compile_options(duckrail_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                    -fno-sanitize-recover=undefined)
  target_link_options(duckrail_options INTERFACE -fsanitize=address,undefined)
endif()
if(DUCKRAIL_FUZZ)
  # Every library carries the fuzzer's coverage hooks; only the fuzz targets link its main.
  target_compile_options(duckrail_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# duckrail_add_library(<name> SOURCES ... DEPS ...): a module library `duckrail_<name>` with
# the alias `duckrail::<name>`, its include root at the project top.
function(duckrail_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(duckrail_${name} STATIC ${ARG_SOURCES})
  add_library(duckrail::${name} ALIAS duckrail_${name})
  target_include_directories(duckrail_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(duckrail_${name} PUBLIC duckrail_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# duckrail_add_test(<name> [GL] SOURCES ... DEPS ...): a GoogleTest executable registered with
# CTest. Tests run from the project top so that content/ is found. GL marks tests that open a
# GL context: under the sanitizers their leak check is off, because Mesa's driver is unloaded
# before the check and what it keeps cannot even be named (address and UB checks stay on).
function(duckrail_add_test name)
  cmake_parse_arguments(ARG "GL" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE duckrail_options ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(environment "SDL_AUDIODRIVER=dummy")
  if(ARG_GL AND DUCKRAIL_SANITIZE)
    set(environment "ASAN_OPTIONS=detect_leaks=0")
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                       DISCOVERY_TIMEOUT 60
                       # LABELS last: a list value spreads over the arguments that follow it.
                       PROPERTIES ENVIRONMENT "${environment}" LABELS "${ARG_LABELS}")
endfunction()
