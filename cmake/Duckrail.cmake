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
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Clang 14 cannot emit UBSan's function-type check for a coroutine that is not a member
    # function ("Cannot represent a difference across sections"): that one check is left out.
    target_compile_options(duckrail_options INTERFACE -fno-sanitize=function)
  endif()
endif()
if(DUCKRAIL_WEB)
  include(cmake/Web.cmake)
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
  if(DUCKRAIL_WEB)
    duckrail_web_library(duckrail_${name} ${name})
  endif()
endfunction()

# duckrail_add_test(<module> SOURCES ... DEPS ... [GL_SUITES suite...]): the GoogleTest program
# `<module>_tests` of one module, registered with CTest under the label `<module>`. Tests run
# from the project top so that content/ is found. GL_SUITES names the test suites that open a GL
# context: under the sanitizers their leak check is off, because Mesa's driver is unloaded before
# the check and what it keeps cannot even be named (address and UB checks stay on).
function(duckrail_add_test module)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;GL_SUITES" ${ARGN})
  set(name ${module}_tests)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE duckrail_options ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(DUCKRAIL_WEB)
    duckrail_web_test_program(${name})
  endif()

  # One label each: a list value given to the discovered tests would spread over the arguments
  # that follow it.
  set(discover ${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT 60)
  if(ARG_GL_SUITES AND DUCKRAIL_SANITIZE)
    list(TRANSFORM ARG_GL_SUITES APPEND ".*" OUTPUT_VARIABLE patterns)
    list(JOIN patterns ":" filter)
    gtest_discover_tests(${discover} TEST_FILTER "${filter}"
                         PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0" LABELS ${module})
    gtest_discover_tests(${discover} TEST_FILTER "-${filter}"
                         PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" LABELS ${module})
  elseif(DUCKRAIL_WEB)
    duckrail_web_skips(${module} filter)
    gtest_discover_tests(${discover} TEST_FILTER "${filter}"
                         PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" LABELS ${module})
  else()
    gtest_discover_tests(${discover} PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" LABELS ${module})
  endif()
endfunction()
