// Registration of the game's behaviours for content files, delayed calls and UI bindings.
#pragma once

namespace duckrail {

/// Registers every game behaviour type (idempotent).
void RegisterGameTypes();

}  // namespace duckrail
