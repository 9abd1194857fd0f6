# The check of the game folders' order (cmake/CheckGameLayers.cmake) on small trees written
# here: a tree in order passes and writes its stamp; an include that runs back up, a folder that
# includes a file at the top of game/, and a folder missing from the order each fail with a line
# naming the file, the line and both folders.
#
# With DOC and ORDER (the build's order, "a,b,...") it also checks that the architecture notes
# give that very order, on a line of its own.
#
#   cmake -DCHECK=<CheckGameLayers.cmake> -DWORK=<scratch dir> [-DDOC=<md> -DORDER=<a,b>] -P ...

include(${CMAKE_CURRENT_LIST_DIR}/judge_check.cmake)
set(failures 0)

# Writes the tree `name` under WORK from `files` (path, then its lines joined by "|", ...).
function(write_tree name)
  set(root "${WORK}/${name}/game")
  file(REMOVE_RECURSE "${WORK}/${name}")
  set(args ${ARGN})
  list(LENGTH args count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET args ${i} path)
    list(GET args ${j} text)
    string(REPLACE "|" "\n" text "${text}")
    file(WRITE "${root}/${path}" "${text}\n")
  endforeach()
endfunction()

# Runs the check on the tree `name` with the order low < mid < high; `expect` is PASS or a
# regular expression its output must match.
function(expect_check name expect)
  set(stamp "${WORK}/${name}.stamp")
  file(REMOVE "${stamp}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DGAME_DIR=${WORK}/${name}/game -DLAYERS=low,mid,high
            -DSTAMP=${stamp} -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  judge_check(${name} "${expect}" "${result}" "${out}${err}" "${stamp}")
  set(failures ${failures} PARENT_SCOPE)
endfunction()

set(in_order
    low/a.h "#pragma once|// #include \"game/high/c.h\" in a comment is no include"
    mid/b.h "#pragma once|#include \"game/low/a.h\""
    mid/b.cpp "#include \"game/mid/b.h\"|#include <vector>|#include \"engine/core/log.h\""
    high/c.cpp "#include \"game/low/a.h\"|#include \"game/mid/b.h\""
    register.cpp "#include \"game/high/c.h\"|#include \"game/register.h\"")

write_tree(ordered ${in_order})
expect_check(ordered PASS)

write_tree(back_up ${in_order} mid/d.cpp "#include \"game/mid/b.h\"|\n#include \"game/high/c.h\"")
expect_check(back_up
             "game/mid/d.cpp:3: game/mid includes game/high/c.h: game/high stands above game/mid")

write_tree(spaced ${in_order} low/e.h "#pragma once|  #  include \"game/mid/b.h\"")
expect_check(spaced "game/low/e.h:2: game/low includes game/mid/b.h")

write_tree(to_top ${in_order} high/f.cpp "#include \"game/register.h\"")
expect_check(to_top "game/high/f.cpp:1: game/high includes game/register.h: the top of game/")

write_tree(unplaced ${in_order} extra/g.h "#pragma once")
expect_check(unplaced "game/extra: the folder has no place in the order")

write_tree(two ${in_order} low/h.cpp "#include \"game/mid/b.h\"|#include \"game/high/c.h\"")
expect_check(two "2 fault\\(s\\) against the order of the game's folders, bottom first: low < mid < high")

if(DEFINED DOC)
  string(REPLACE "," " < " order_line "${ORDER}")
  file(STRINGS "${DOC}" documented REGEX "^${order_line}$")
  if(NOT documented)
    message(NOTICE "FAIL docs: ${DOC} has no line \"${order_line}\", the order the build checks")
    math(EXPR failures "${failures} + 1")
  endif()
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) of the folder order check failed")
endif()
