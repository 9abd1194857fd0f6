duckrail_add_library(runner
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/runner.cpp
  DEPS duckrail::core duckrail::content duckrail::storage duckrail::input duckrail::render
       duckrail::ui duckrail::audio duckrail::physics duckrail::anim duckrail::tween
       duckrail::path duckrail::platform duckrail::game
)
add_executable(duckrail ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(duckrail PRIVATE duckrail_options duckrail::runner CLI11::CLI11)
