/*
 * Draws the levels' cells from the save and turns a click on one into loading that level's scene.
 * OnCreate claims `instance` and hooks the cells; Open, Refresh and Close handle the panel, and
 * Play checks the save once more before it leaves. `open_` pairs each hold on the game with one
 * release, whether the map ends through Close or by being destroyed.
 */
#include "game/meta/level_map.h"

#include <string>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/storage/prefs.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "game/meta/progress_store.h"
#include "game/services/orvanta_services.h"
#include "game/ui/pause_menu.h"

namespace duckrail {

RunRef<LevelMap> LevelMap::instance;

namespace {

std::string StarText(int stars) {
  std::string text;
  for (int i = 0; i < progress::kMaxStars; ++i) text += i < stars ? "★" : "☆";
  return text;
}

}  // namespace

// A second map destroys itself before it hooks anything, so its `tokens_` stays empty and
// OnDestroy finds no listener to remove.
void LevelMap::OnCreate() {
  if (instance && instance.Get() != this) {
    Destroy(*this);
    return;
  }
  instance = this;
  if (panel) panel->SetActive(false);
  Ref<LevelMap> self(this);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    Button* cell = cells[i].Get();
    const int level = static_cast<int>(i) + 1;
    // A missing cell still gets a token, 0, so that `tokens_` and `cells` share their indices.
    tokens_.push_back(cell ? cell->clicked.AddListener([self, level] {
      if (self) self->Play(level);
    })
                           : 0);
  }
}

void LevelMap::OnDestroy() {
  for (std::size_t i = 0; i < cells.size() && i < tokens_.size(); ++i) {
    if (cells[i]) cells[i]->clicked.RemoveListener(tokens_[i]);
  }
  if (open_) GameFreeze::Release();
  open_ = false;
  if (instance.Get() == this) instance.Reset();
}

void LevelMap::Open() {
  if (open_) return;
  open_ = true;
  GameFreeze::Hold();
  // The cells are brought up to date before the panel shows, so old states are not seen.
  Refresh();
  if (panel) panel->SetActive(true);
  OrvantaAnalytics::NewDesignEvent("Screen", "Map");
}

void LevelMap::Close() {
  if (!open_) return;
  open_ = false;
  if (panel) panel->SetActive(false);
  GameFreeze::Release();
}

void LevelMap::Play(int level) {
  const Prefs& prefs = Prefs::Current();
  if (!open_ || !progress::IsUnlocked(prefs, level)) return;
  Log::Info("map: play level {}", level);
  OrvantaAnalytics::NewDesignEvent("Map", fmt::format("Level {}", level));
  // Closing first gives back the hold on the game before the scene changes.
  Close();
  SceneManager::LoadScene(level);
}

void LevelMap::Refresh() {
  const Prefs& prefs = Prefs::Current();
  const int current = progress::CurrentLevel(prefs);
  if (roundText) roundText->text = fmt::format("ROUND {}", progress::Round(prefs));
  for (std::size_t i = 0; i < cells.size(); ++i) {
    Button* button = cells[i].Get();
    if (!button) continue;
    SceneObject& cell = button->Owner();
    const int level = static_cast<int>(i) + 1;
    const bool won = progress::IsWon(prefs, level);
    const bool isCurrent = level == current;
    const bool unlocked = won || isCurrent;
    if (UiImage* image = cell.GetComponent<UiImage>()) {
      // The current level comes before the won ones here and in the text below. In round 2 every
      // level counts as won, yet the current one still reads "PLAY".
      image->color = isCurrent ? currentColor : won ? wonColor : lockedColor;
    }
    button->interactable = unlocked;
    if (Text* number = cell.FindComponent<Text>("Number")) number->text = std::to_string(level);
    if (Text* stars = cell.FindComponent<Text>("Stars")) {
      stars->text = StarText(progress::Stars(prefs, level));
      stars->color.a = unlocked ? 1.0f : 0.35f;
    }
    if (Text* state = cell.FindComponent<Text>("State")) {
      state->text = isCurrent ? "PLAY" : won ? "AGAIN" : "LOCKED";
    }
  }
}

}  // namespace duckrail
