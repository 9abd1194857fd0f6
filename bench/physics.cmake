# The physics layer against raw Bullet on the same busy scene (bench/physics_bench.cpp).
if(TARGET duckrail_physics AND TARGET duckrail_content)
  add_executable(physics_bench ${CMAKE_CURRENT_LIST_DIR}/physics_bench.cpp)
  target_link_libraries(physics_bench PRIVATE duckrail_options duckrail::physics duckrail::content
                                              PkgConfig::BULLET benchmark::benchmark)
  target_compile_definitions(physics_bench PRIVATE DUCKRAIL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
