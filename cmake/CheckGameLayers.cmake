# The order of the game's folders, checked: every `#include "game/<folder>/..."` line of a file
# under game/ must name its own folder or one below it in LAYERS (bottom first). Files at the top
# of game/ (register.cpp, the level's wiring) stand above every folder; no folder may include
# them. A folder missing from LAYERS is a fault too, so a new one is given its place.
#
#   cmake -DGAME_DIR=<dir> -DLAYERS=<a,b,...> [-DSTAMP=<file>] -P CheckGameLayers.cmake
#
# Each fault is one line `<file>:<line>: ...` naming both folders; the script fails when there
# is any, and writes STAMP (for the build's dependency) only when there is none.

if(NOT DEFINED GAME_DIR OR NOT DEFINED LAYERS)
  message(FATAL_ERROR "CheckGameLayers: GAME_DIR and LAYERS must be given")
endif()

string(REPLACE "," ";" LAYERS "${LAYERS}")
set(top_rank 1000)
set(rank 0)
foreach(layer IN LISTS LAYERS)
  set(rank_of_${layer} ${rank})
  math(EXPR rank "${rank} + 1")
endforeach()

# The rank of `folder` in `out_var`; a folder outside the order is empty.
function(layer_rank folder out_var)
  if(folder STREQUAL "")
    set(${out_var} ${top_rank} PARENT_SCOPE)
  elseif(DEFINED rank_of_${folder})
    set(${out_var} ${rank_of_${folder}} PARENT_SCOPE)
  else()
    set(${out_var} "" PARENT_SCOPE)
  endif()
endfunction()

# The folder under game/ that `path` (relative to game/) stands in; empty at the top of game/.
function(path_folder path out_var)
  set(folder "")
  if(path MATCHES "^([^/]+)/")
    set(folder "${CMAKE_MATCH_1}")
  endif()
  set(${out_var} "${folder}" PARENT_SCOPE)
endfunction()

function(folder_name folder out_var)
  if(folder STREQUAL "")
    set(${out_var} "the top of game/" PARENT_SCOPE)
  else()
    set(${out_var} "game/${folder}" PARENT_SCOPE)
  endif()
endfunction()

string(REPLACE ";" " < " order_text "${LAYERS}")
file(GLOB_RECURSE sources RELATIVE "${GAME_DIR}" "${GAME_DIR}/*.h" "${GAME_DIR}/*.cpp")
list(SORT sources)
set(faults "")
set(unplaced "")
foreach(source IN LISTS sources)
  path_folder("${source}" folder)
  layer_rank("${folder}" own_rank)
  folder_name("${folder}" own_name)
  if(own_rank STREQUAL "")
    list(APPEND unplaced "${folder}")
    continue()
  endif()
  file(STRINGS "${GAME_DIR}/${source}" lines)
  set(line_number 0)
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"game/([^\"]*)\"")
      continue()
    endif()
    set(target "${CMAKE_MATCH_1}")
    path_folder("${target}" target_folder)
    layer_rank("${target_folder}" target_rank)
    folder_name("${target_folder}" target_name)
    if(target_rank STREQUAL "")
      list(APPEND unplaced "${target_folder}")
    elseif(target_rank GREATER own_rank)
      list(APPEND faults
           "game/${source}:${line_number}: ${own_name} includes game/${target}: ${target_name} stands above ${own_name}")
    endif()
  endforeach()
endforeach()

list(REMOVE_DUPLICATES unplaced)
foreach(folder IN LISTS unplaced)
  list(APPEND faults "game/${folder}: the folder has no place in the order of the game's folders")
endforeach()

if(faults)
  # Plain lines, one per fault, so an editor can jump to each; the summary ends the run.
  foreach(fault IN LISTS faults)
    message(NOTICE "${fault}")
  endforeach()
  list(LENGTH faults count)
  message(NOTICE
          "${count} fault(s) against the order of the game's folders, bottom first: ${order_text} "
          "(files at the top of game/ stand above them all). A folder includes only itself and "
          "the folders below it; see \"The order of game/\" in docs/architecture.md.")
  message(FATAL_ERROR "the game's folders are out of order")
endif()
if(DEFINED STAMP)
  file(WRITE "${STAMP}" "${order_text}\n")
endif()
