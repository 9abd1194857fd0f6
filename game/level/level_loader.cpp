#include "game/level/level_loader.h"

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
  // The game only ever stores 1 to 8. Any other value (a hand-edited or damaged save, text, or a
  // level missing from this build) would point at the start-up scene or at nothing, and the
  // game would never get past start-up: start again at level 1 instead.
  const int last = std::min(kLevelCount, SceneManager::SceneCountInBuildSettings() - 1);
  if (!stored || Level < 1 || Level > last) {
    Log::Warning("stored level {} is not a level of this game (1-{}); starting at level 1",
                 prefs.Describe("LEVEL"), last);
    Level = 1;
    prefs.SetInt("LEVEL", 1);
  }
  Log::Info(std::to_string(Level));
  LoadLevel(Level);
}

void LevelLoader::LoadLevel(int _level) {
  SceneManager::LoadScene(_level);
}

}  // namespace duckrail
