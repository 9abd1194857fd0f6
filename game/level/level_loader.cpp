#include "game/level/level_loader.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/storage/prefs.h"

namespace duckrail {

void LevelLoader::OnStart() {
  LoadLevel();
}

void LevelLoader::LoadLevel() {
  Prefs& prefs = Prefs::Current();
  std::optional<int> stored;
  if (prefs.HasKey("LEVEL")) {
    stored = prefs.FindInt("LEVEL");
    Level = stored.value_or(0);
  } else {
    Level = 1;
    stored = 1;
    prefs.SetInt("LEVEL", 1);
  }
  // The game only ever stores 1 to 8. Any other value (a hand-edited or damaged save, or text)
  // would point at the start-up scene or at nothing, and the game would never get past
  // start-up: start again at level 1 instead.
  if (!stored || Level < 1 || Level > kLevelCount) {
    Log::Warning("stored level {} is not a level of this game (1-{}); starting at level 1",
                 prefs.Describe("LEVEL"), kLevelCount);
    Level = 1;
    prefs.SetInt("LEVEL", 1);
  }
  // A content tree with fewer levels plays one of its own, and the save keeps the player's.
  const int scene = SceneOfLevel(Level);
  if (scene != Level) {
    Log::Warning(
        "this content has {} level(s); level {} plays level {}'s scene and the save "
        "keeps level {}",
        LevelScenes(), Level, scene, Level);
  }
  Log::Info(std::to_string(Level));
  LoadLevel(scene);
}

int LevelLoader::LevelScenes() {
  const int count = SceneManager::SceneCountInBuildSettings();
  // Without names (a test's own scenes) every index after the start-up scene is a level.
  if (SceneManager::SceneNameInBuildSettings(0).empty()) {
    return std::clamp(count - 1, 0, kLevelCount);
  }
  int levels = 0;
  while (levels < kLevelCount && levels + 1 < count &&
         SceneManager::SceneNameInBuildSettings(levels + 1) ==
             "Level " + std::to_string(levels + 1)) {
    ++levels;
  }
  return levels;
}

int LevelLoader::SceneOfLevel(int level) {
  const int levels = LevelScenes();
  if (levels <= 0 || level <= levels) return level;
  return (level - 1) % levels + 1;
}

void LevelLoader::LoadLevel(int _level) {
  SceneManager::LoadScene(_level);
}

}  // namespace duckrail
