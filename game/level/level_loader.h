// The start-up scene's loader: makes sure "LEVEL" exists and loads the stored level's scene.
#pragma once

#include "engine/core/behaviour.h"

namespace duckrail {

/// Loads the stored level at its first frame; the start-up scene lives for that one frame.
class LevelLoader : public Behaviour {
 public:
  /// The number of levels; level n is the scene with build index n.
  static constexpr int kLevelCount = 8;

  /// The level number that it loads.
  int Level = 0;

  void OnStart() override;

  /// Loads the stored level, writing 1 to "LEVEL" when the key is absent.
  void LoadLevel();
  /// Loads the scene whose build index is `_level`, without touching "LEVEL".
  void LoadLevel(int _level);

  /// How many level scenes the build list has: "Level 1", "Level 2", ... from build index 1 on,
  /// at most kLevelCount (an authoring or other scene after them is no level).
  static int LevelScenes();
  /// The build index that plays `level` (1-8): the level's own scene, or in a content tree of
  /// fewer levels one of its own, counted round (level 5 of three plays level 2's scene).
  static int SceneOfLevel(int level);
};

}  // namespace duckrail
