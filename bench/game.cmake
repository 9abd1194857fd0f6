# Level 1 played headless through the real input path: its worst frames (with 1, 4 and 16
# times its ducks) and a whole run.
if(TARGET duckrail_runner)
  add_executable(game_bench ${CMAKE_CURRENT_LIST_DIR}/game_bench.cpp)
  target_include_directories(game_bench PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(game_bench PRIVATE duckrail_options duckrail::runner duckrail::autoplay
                                          nlohmann_json::nlohmann_json benchmark::benchmark)
endif()
