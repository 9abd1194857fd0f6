# The check of the calls between the game's folders (cmake/CheckGameLinks.sh) on small
# libraries built from links/: libraries in order pass and write their stamp; a folder that calls
# back up to a higher one, and a folder that calls the top of game/, each fail with a line naming
# the source, the symbol and both folders; an archive nm cannot read fails too.
#
#   cmake -DCHECK=<CheckGameLinks.sh> -DNM=<nm> -DWORK=<scratch dir> -DLOW=<a> -DLOW_TO_TOP=<a>
#         -DMID=<a> -DMID_BACK_UP=<a> -DHIGH=<a> -DTOP=<a> -P links_test.cmake

include(${CMAKE_CURRENT_LIST_DIR}/judge_check.cmake)
set(failures 0)
file(MAKE_DIRECTORY "${WORK}")

# Runs the check on the libraries low, mid, high (bottom first) and the top; `expect` is PASS or
# a regular expression its output must match.
function(expect_check name expect low mid high top)
  set(stamp "${WORK}/${name}.stamp")
  file(REMOVE "${stamp}")
  execute_process(
    COMMAND sh ${CHECK} ${NM} ${stamp} low=${low} mid=${mid} high=${high} =${top}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  judge_check(${name} "${expect}" "${result}" "${out}${err}" "${stamp}")
  set(failures ${failures} PARENT_SCOPE)
endfunction()

expect_check(ordered PASS ${LOW} ${MID} ${HIGH} ${TOP})
expect_check(back_up
             "game/mid/mid_back_up.cpp: game/mid needs HighValue\\(\\), defined only in game/high, which stands above game/mid"
             ${LOW} ${MID_BACK_UP} ${HIGH} ${TOP})
expect_check(to_top
             "game/low/low_to_top.cpp: game/low needs TopValue\\(\\), defined only in the top of game/"
             ${LOW_TO_TOP} ${MID} ${HIGH} ${TOP})
expect_check(count "1 fault\\(s\\) against the order of the game's folders at link time, bottom first: low < mid < high"
             ${LOW} ${MID_BACK_UP} ${HIGH} ${TOP})
file(WRITE "${WORK}/not_an_archive.a" "not an archive\n")
expect_check(unreadable "could not read .*not_an_archive.a"
             ${LOW} "${WORK}/not_an_archive.a" ${HIGH} ${TOP})

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) of the link order check failed")
endif()
