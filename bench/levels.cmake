# The eight levels played headless by the perfect bot: the whole game as a multiple of real
# time, and level 8's busiest frames.
if(TARGET duckrail_runner)
  add_executable(levels_bench ${CMAKE_CURRENT_LIST_DIR}/levels_bench.cpp)
  target_include_directories(levels_bench PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(levels_bench PRIVATE duckrail_options duckrail::runner duckrail::autoplay
                                             benchmark::benchmark)
endif()
