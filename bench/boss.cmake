# The end of level 1 headless: the boss fight's busiest frame and the throw's flight.
if(TARGET duckrail_runner)
  add_executable(boss_bench ${CMAKE_CURRENT_LIST_DIR}/boss_bench.cpp)
  target_include_directories(boss_bench PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(boss_bench PRIVATE duckrail_options duckrail::runner duckrail::autoplay
                                           benchmark::benchmark)
endif()
