# Per-frame lookups and frames of a 2,000-object scene (bench/scene_bench.cpp).
add_executable(scene_bench ${CMAKE_CURRENT_LIST_DIR}/scene_bench.cpp)
target_link_libraries(scene_bench PRIVATE duckrail_options duckrail::render benchmark::benchmark)
