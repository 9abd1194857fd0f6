# The autoplay bot and the tools built on it (replays, run summaries, the balance report).
duckrail_add_library(autoplay
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/hunter_bot.cpp
  DEPS
    duckrail::core
    duckrail::input
    duckrail::physics
    duckrail::ui
    duckrail::game
)
