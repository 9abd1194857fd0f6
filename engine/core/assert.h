// Programmer-mistake checks: a failed assert names the condition and the place, then aborts.
#pragma once

#include <cstdio>
#include <cstdlib>

#define DUCKRAIL_ASSERT(cond)                                                            \
  do {                                                                                   \
    if (!(cond)) {                                                                       \
      std::fprintf(stderr, "assertion failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)
