/*
 * Looks each frame for a threat the player has not been told about, then freezes the game under a
 * panel that explains it. OnUpdate first rules out moments when a tip would intrude, then passes
 * the first unseen tip whose threat is met to Show. Show records the tip in the save, takes the
 * freeze and fills the panel. A non-empty `showing_` stands for that freeze, so Close and
 * OnDestroy release it as they clear the name.
 */
#include "game/meta/tips.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/storage/prefs.h"
#include "engine/ui/text.h"
#include "game/boss/boss_controller.h"
#include "game/ducks/distance_duck_controller.h"
#include "game/ducks/water_duck_controller.h"
#include "game/level/game_manager.h"
#include "game/meta/progress_store.h"
#include "game/services/orvanta_services.h"
#include "game/spawning/water.h"
#include "game/ui/pause_menu.h"
#include "game/ui/ui_manager.h"

namespace duckrail {

RunRef<TipWatcher> TipWatcher::instance;

namespace {

// True when `object` stands in front of the camera, on the screen, within `reach`.
bool InView(const Camera& camera, const SceneObject& object, float reach) {
  // Only the object's position is tested, not its size: a large threat counts once its origin is
  // inside the margins.
  const glm::vec3 at = object.GetTransform().Position();
  const glm::vec3 eye = camera.GetTransform().Position();
  if (glm::length(at - eye) > reach) return false;
  const glm::vec3 screen = camera.WorldToScreen(at);

  // On a screen 1000 wide, x must lie strictly between 100 and 900; the height is treated the same
  // way.
  const glm::vec2 size = Screen::Size();
  // A margin of a tenth of the screen: met means well in sight, not at the edge.
  return screen.z > 0.0f && screen.x > size.x * 0.1f && screen.x < size.x * 0.9f &&
         screen.y > size.y * 0.1f && screen.y < size.y * 0.9f;
}

template <class T>
bool AnyInView(const Camera& camera, float reach) {
  for (T* behaviour : ActiveScene().Enabled<T>()) {
    if (InView(camera, behaviour->Owner(), reach)) return true;
  }
  return false;
}

// The names here and in IsKnownTip must match; a new kind of tip needs a line in both.
bool Met(const std::string& name, const Camera& camera, float reach) {
  if (name == "Egg") return AnyInView<DistanceDuckController>(camera, reach);
  if (name == "Swimmer") return AnyInView<WaterDuckController>(camera, reach);
  if (name == "Barricade") return AnyInView<BarricadeMovement>(camera, reach);
  if (name == "Boss") return AnyInView<BossController>(camera, reach);
  return false;
}

// Asks for the whole hierarchy, so a panel that is itself active under an inactive parent does not
// count as shown.
bool Shown(const Ref<SceneObject>& object) {
  return object && object->ActiveInHierarchy();
}

}  // namespace

bool TipWatcher::IsKnownTip(const std::string& name) {
  return name == "Egg" || name == "Swimmer" || name == "Barricade" || name == "Boss";
}

void TipWatcher::OnCreate() {
  if (instance && instance.Get() != this) {
    Destroy(*this);
    return;
  }
  instance = this;
  if (panel) panel->SetActive(false);
}

void TipWatcher::OnDestroy() {
  if (!showing_.empty()) GameFreeze::Release();
  showing_.clear();
  if (instance.Get() == this) instance.Reset();
}

void TipWatcher::OnUpdate() {
  // A pause or the open shop already holds the game, and a tip must not come up over it. A
  // duplicate watcher on its way out is kept from showing one too.
  if (IsDestroying() || !showing_.empty() || GameFreeze::IsFrozen() || Time::Scale() <= 0.0f) {
    return;
  }
  // Only while the hunter is in the fight: not dead, not in the post-level, no panel up.
  const GameManager* gm = GameManager::instance.Get();
  const UIManager* ui = UIManager::instance.Get();
  if (!gm || !ui || gm->PlayerHealth <= 0 || gm->IsGameFinished || !Shown(ui->inGamePanel) ||
      Shown(ui->losePanel) || Shown(ui->winPanel)) {
    return;
  }
  const Camera* camera = Camera::Main();
  if (!camera) return;
  // The sizes differ on the first pass and after Show has cleared the list, which is what triggers
  // a new read of the save.
  if (seen_.size() != tips.size()) {
    const Prefs& prefs = Prefs::Current();
    seen_.clear();
    for (const TipText& tip : tips) seen_.push_back(progress::TipSeen(prefs, tip.name));
  }
  for (std::size_t i = 0; i < tips.size(); ++i) {
    if (seen_[i]) continue;
    if (Met(tips[i].name, *camera, reach)) {
      // Show clears `seen_` when it succeeds. When it refuses, this mark remains and keeps the
      // same tip from being tried again every frame.
      seen_[i] = true;
      Show(tips[i].name);
      // One tip at a time: another threat in view waits until this tip is closed.
      return;
    }
  }
}

bool TipWatcher::Show(const std::string& name) {
  if (!showing_.empty()) return false;
  Prefs& prefs = Prefs::Current();
  for (const TipText& tip : tips) {
    if (tip.name != name) continue;
    // Asks the save, not `seen_`, because a direct call can come before OnUpdate has filled that
    // list.
    if (progress::TipSeen(prefs, name)) return false;
    // Marked when shown, not when closed, so a tip still open as the level ends is not shown
    // again.
    progress::MarkTipSeen(prefs, name);
    seen_.clear();  // read again at the next check
    showing_ = name;
    GameFreeze::Hold();
    if (titleText) titleText->text = tip.title;
    if (bodyText) bodyText->text = tip.text;
    if (panel) panel->SetActive(true);
    Log::Info("tip: {}", name);
    OrvantaAnalytics::NewDesignEvent("Tip", name);
    return true;
  }
  return false;
}

void TipWatcher::Close() {
  // A second press finds no tip and must not release a hold that belongs to something else.
  if (showing_.empty()) return;
  showing_.clear();
  if (panel) panel->SetActive(false);
  GameFreeze::Release();
}

}  // namespace duckrail
