// Registration of the level's behaviours with the content module.
#pragma once

namespace duckrail {

/// Registers LevelLoader and the level half of GameManager (the post-level half is registered
/// with the post field).
void RegisterLevelTypes();

}  // namespace duckrail
