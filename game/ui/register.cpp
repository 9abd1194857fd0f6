#include "game/ui/register.h"

#include "engine/content/component_types.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "game/ui/damage_flash.h"
#include "game/ui/hit_marker.h"
#include "game/ui/look_speed_slider.h"
#include "game/ui/save_notice.h"
#include "game/ui/tap_hint.h"
#include "game/ui/ui_manager.h"

namespace duckrail {

void RegisterHudTypes() {
  ComponentType<UIManager>("UIManager")
      .Field("postLevelPanel", &UIManager::postLevelPanel)
      .Field("postLevelSecondStepPanel", &UIManager::postLevelSecondStepPanel)
      .Field("losePanel", &UIManager::losePanel)
      .Field("winPanel", &UIManager::winPanel)
      .Field("shootTutPanel", &UIManager::shootTutPanel)
      .Field("crossHair", &UIManager::crossHair)
      .Field("inGamePanel", &UIManager::inGamePanel)
      .Field("barsParent", &UIManager::barsParent)
      .Field("postBar", &UIManager::postBar)
      .Field("travelProgressBar", &UIManager::travelProgressBar)
      .Field("hearts", &UIManager::hearts)
      .Field("gemText", &UIManager::gemText)
      .Field("previousGemText", &UIManager::previousGemText)
      .Field("duckCountsText", &UIManager::duckCountsText)
      .Field("levelText", &UIManager::levelText)
      .Field("hunterHead", &UIManager::hunterHead)
      .Field("damageFlash", &UIManager::damageFlash)
      .Method("RestartLevel", &UIManager::RestartLevel)
      .Method("GoNextLevel", &UIManager::GoNextLevel)
      .Method("StartTimer", &UIManager::StartTimer)
      .Method("DisplayShootTutorial", &UIManager::DisplayShootTutorial)
      .Method("HideShootTutorial", &UIManager::HideShootTutorial)
      .Method("StartMovingKnob", &UIManager::StartMovingKnob)
      .Method("StopMovingKnob", &UIManager::StopMovingKnob)
      .RoutineMethod("MoveKnob", &UIManager::MoveKnob);

  ComponentType<LookSpeedSlider>("LookSpeedSlider").Field("valueText", &LookSpeedSlider::valueText);
  ComponentType<HitMarker>("HitMarker")
      .Field("image", &HitMarker::image)
      .Field("duration", &HitMarker::duration)
      .Field("hitColor", &HitMarker::hitColor)
      .Field("killColor", &HitMarker::killColor)
      .Field("popScale", &HitMarker::popScale);
  ComponentType<DamageFlash>("DamageFlash")
      .Field("edges", &DamageFlash::edges)
      .Field("heartPop", &DamageFlash::heartPop)
      .Field("duration", &DamageFlash::duration)
      .Field("popScale", &DamageFlash::popScale);
  ComponentType<SaveNotice>("SaveNotice").Field("text", &SaveNotice::text);
  ComponentType<TapHint>("TapHint")
      .Field("hand", &TapHint::hand)
      .Field("ring", &TapHint::ring)
      .Field("period", &TapHint::period)
      .Field("pressDepth", &TapHint::pressDepth)
      .Field("ringGrowth", &TapHint::ringGrowth);
}

}  // namespace duckrail
