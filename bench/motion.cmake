# Paths, tweens and animators: lookup and per-frame costs.
add_executable(motion_bench ${CMAKE_CURRENT_LIST_DIR}/motion_bench.cpp)
target_link_libraries(motion_bench PRIVATE duckrail_options duckrail::path duckrail::tween
                                           duckrail::anim benchmark::benchmark)
