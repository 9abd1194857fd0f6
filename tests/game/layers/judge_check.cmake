# The verdict on one run of a check of the game folders' order, shared by the tests of the
# include check and of the call check: both run on fixtures whose order is low < mid < high.
#
# judge_check(<name> <expect> <result> <output> <stamp>): `expect` PASS wants the exit status 0
# and the stamp holding the order; any other `expect` is a regular expression the output of a
# failed run must match, with no stamp written. Each miss is one FAIL line and counts in the
# caller's `failures`.
function(judge_check name expect result out stamp)
  if(expect STREQUAL "PASS")
    if(NOT result EQUAL 0 OR NOT EXISTS "${stamp}")
      message(NOTICE "FAIL ${name}: the fixture in order was refused:\n${out}")
      math(EXPR failures "${failures} + 1")
    else()
      file(READ "${stamp}" order)
      if(NOT order STREQUAL "low < mid < high\n")
        message(NOTICE "FAIL ${name}: the stamp holds \"${order}\"")
        math(EXPR failures "${failures} + 1")
      endif()
    endif()
  elseif(result EQUAL 0)
    message(NOTICE "FAIL ${name}: passed; expected a fault matching \"${expect}\"")
    math(EXPR failures "${failures} + 1")
  elseif(NOT out MATCHES "${expect}")
    message(NOTICE "FAIL ${name}: the output does not match \"${expect}\":\n${out}")
    math(EXPR failures "${failures} + 1")
  elseif(EXISTS "${stamp}")
    message(NOTICE "FAIL ${name}: a refused fixture wrote its stamp")
    math(EXPR failures "${failures} + 1")
  endif()
  set(failures ${failures} PARENT_SCOPE)
endfunction()
