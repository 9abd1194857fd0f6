# The autoplay bot and the tools built on it (replays, run summaries, the balance report).
duckrail_add_library(autoplay
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/hunter_bot.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/level_run.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/replay.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/balance.cpp
  DEPS
    duckrail::core
    duckrail::input
    duckrail::physics
    duckrail::ui
    duckrail::game
  PRIVATE_DEPS
    PkgConfig::STB
)
target_compile_definitions(duckrail_autoplay PRIVATE DUCKRAIL_VERSION="${PROJECT_VERSION}")
