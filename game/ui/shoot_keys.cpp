#include "game/ui/shoot_keys.h"

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/ui/selectable.h"
#include "game/ui/pause_menu.h"
#include "game/ui/ui_manager.h"

namespace duckrail {

void ShootKeys::OnStart() {
  if (!button) button = Owner().GetComponent<Button>();
}

void ShootKeys::OnUpdate() {
  if (!Input::GetKeyDown(keys::kSpace) && !Input::GetKeyDown(keys::kRightMouse)) return;
  // A menu holds the game: the keys neither shoot nor end the tutorial's freeze under it.
  if (GameFreeze::IsFrozen()) return;
  // Behind the shoot tutorial a key is the level's first press, as a tap anywhere is.
  UIManager* ui = UIManager::instance.Get();
  if (ui && ui->shootTutPanel && Time::Scale() == 0.0f) {
    Transform* tutorial = ui->shootTutPanel->GetTransform().GetChild(0);
    if (tutorial && tutorial->Owner().ActiveInHierarchy()) {
      Time::SetScale(1.0f);
      ui->HideShootTutorial();
    }
  }
  if (button) button->Tap();
}

}  // namespace duckrail
