// Registration of the game's behaviours for content files, delayed calls and UI bindings.
#pragma once

namespace duckrail {

/// Registers every game behaviour type and installs the level's flow (idempotent).
void RegisterGameTypes();

/// Makes the level run its flow across the subsystems (game/level_flow.cpp).
void InstallLevelFlow();

}  // namespace duckrail
