duckrail_add_library(runner
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/runner.cpp
  DEPS duckrail::core duckrail::content duckrail::storage duckrail::input duckrail::render
       duckrail::ui duckrail::audio duckrail::physics duckrail::anim duckrail::tween
       duckrail::path duckrail::platform duckrail::game
)
add_executable(duckrail ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/autoplay_cli.cpp ${CMAKE_CURRENT_SOURCE_DIR}/balance_cli.cpp)
target_link_libraries(duckrail PRIVATE duckrail_options duckrail::runner duckrail::autoplay
                      CLI11::CLI11 SDL2::SDL2)
