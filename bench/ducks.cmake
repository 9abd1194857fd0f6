# Level 2's busiest frame and the cost of ten distance ducks with their eggs in flight.
if(TARGET duckrail_runner)
  add_executable(ducks_bench ${CMAKE_CURRENT_LIST_DIR}/ducks_bench.cpp)
  target_include_directories(ducks_bench PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(ducks_bench PRIVATE duckrail_options duckrail::runner duckrail::autoplay benchmark::benchmark)
endif()
