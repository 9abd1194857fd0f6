duckrail_add_library(runner
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/runner.cpp
  DEPS duckrail::core duckrail::content duckrail::storage duckrail::input duckrail::render
       duckrail::ui duckrail::audio duckrail::game
)
if(TARGET duckrail_physics)
  target_link_libraries(duckrail_runner PUBLIC duckrail::physics)
  target_compile_definitions(duckrail_runner PRIVATE DUCKRAIL_HAVE_PHYSICS)
endif()
add_executable(duckrail ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(duckrail PRIVATE duckrail_options duckrail::runner CLI11::CLI11)
