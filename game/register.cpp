#include "game/register.h"

#include "engine/anim/animation_curve.h"
#include "engine/anim/animator.h"
#include "engine/anim/register.h"
#include "engine/content/component_types.h"
#include "engine/path/path_holder.h"
#include "engine/path/register.h"
#include "engine/render/particles.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "game/boss/register.h"
#include "game/ducks/duck_controller.h"
#include "game/ducks/duck_ragdoll_controller.h"
#include "game/ducks/register.h"
#include "game/level/game_manager.h"
#include "game/level/level_loader.h"
#include "game/player/camera_shake.h"
#include "game/player/first_person_controller.h"
#include "game/player/hunter_check.h"
#include "game/player/my_swipe_manager.h"
#include "game/player/shoot_keys.h"
#include "game/player/simple_gun.h"
#include "game/player/vfx_manager.h"
#include "game/postlevel/register.h"
#include "game/services/register.h"
#include "game/spawning/map_generator.h"
#include "game/spawning/pattern_displayer.h"
#include "game/spawning/platform.h"
#include "game/spawning/platform_check.h"
#include "game/spawning/platform_container.h"
#include "game/ui/hit_marker.h"
#include "game/ui/tap_hint.h"
#include "game/ui/ui_manager.h"

namespace duckrail {

namespace {

// Limits of the level data: far beyond any level of the game, low enough that no platform can
// stall the game or overflow the level's duck count.
constexpr std::size_t kMaxEntries = 50;  // duck entries, and distance ducks, of one platform
constexpr double kMaxDelay = 120.0;      // seconds before a duck comes
constexpr double kMaxSpeed = 500.0;      // units a second

}  // namespace

DUCKRAIL_ENUM_NAMES(Platform::DuckType, {{"Normal", Platform::DuckType::Normal},
                                         {"Water", Platform::DuckType::Water},
                                         {"Boss", Platform::DuckType::Boss}})
DUCKRAIL_ENUM_NAMES(Platform::Pattern, {{"Pattern1", Platform::Pattern::Pattern1},
                                        {"Pattern2", Platform::Pattern::Pattern2},
                                        {"Pattern3", Platform::Pattern::Pattern3},
                                        {"Pattern4", Platform::Pattern::Pattern4},
                                        {"Pattern5", Platform::Pattern::Pattern5},
                                        {"Pattern6", Platform::Pattern::Pattern6}})
DUCKRAIL_ENUM_NAMES(PatternDisplayer::Pattern, {{"Pattern1", PatternDisplayer::Pattern::Pattern1},
                                                {"Pattern2", PatternDisplayer::Pattern::Pattern2},
                                                {"Pattern3", PatternDisplayer::Pattern::Pattern3},
                                                {"Pattern4", PatternDisplayer::Pattern::Pattern4},
                                                {"Pattern5", PatternDisplayer::Pattern::Pattern5}})
DUCKRAIL_ENUM_NAMES(DuckController::DuckType, {{"Normal", DuckController::DuckType::Normal},
                                               {"Boss", DuckController::DuckType::Boss}})
DUCKRAIL_ENUM_NAMES(DuckController::MovementType,
                    {{"Translate", DuckController::MovementType::Translate},
                     {"FollowPath", DuckController::MovementType::FollowPath}})

void RegisterGameTypes() {
  ComponentType<LevelLoader>("LevelLoader").Field("Level", &LevelLoader::Level);
  // The behaviours' fields name animators and paths: their types come first.
  RegisterAnimationTypes();
  RegisterPathTypes();
  AddPlatformCheck();
  AddHunterCheck();
  RegisterDuckTypes();
  RegisterServiceTypes();

  ComponentType<GameManager>("GameManager")
      .Field("bossDuckHolder", &GameManager::bossDuckHolder)
      .Field("worldArrow", &GameManager::worldArrow)
      .Field("crosshair", &GameManager::crosshair)
      .Method("CheckPermissionToGoToTheNextPlatform",
              &GameManager::CheckPermissionToGoToTheNextPlatform)
      .Method("UpdateHuntedDuckAmount", &GameManager::UpdateHuntedDuckAmount)
      .Method("UpdateUsedBulletAmount", &GameManager::UpdateUsedBulletAmount)
      .Method("UpdateDucksNumber", &GameManager::UpdateDucksNumber)
      .Method("PlayerGotDamaged", &GameManager::PlayerGotDamaged)
      .Method("ShakeCamera", &GameManager::ShakeCamera)
      .Method("Die", &GameManager::Die)
      .Method("StopDistanceBar", &GameManager::StopDistanceBar)
      .Method("GoNextLevel", &GameManager::GoNextLevel)
      .Method("RestartScene", &GameManager::RestartScene)
      .Method("SetPlayerHealth", &GameManager::SetPlayerHealth)
      .RoutineMethod("FillDistanceBar", &GameManager::FillDistanceBar);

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
      .Method("RestartLevel", &UIManager::RestartLevel)
      .Method("GoNextLevel", &UIManager::GoNextLevel)
      .Method("StartTimer", &UIManager::StartTimer)
      .Method("DisplayShootTutorial", &UIManager::DisplayShootTutorial)
      .Method("HideShootTutorial", &UIManager::HideShootTutorial)
      .Method("StartMovingKnob", &UIManager::StartMovingKnob)
      .Method("StopMovingKnob", &UIManager::StopMovingKnob)
      .RoutineMethod("MoveKnob", &UIManager::MoveKnob);

  ComponentType<HitMarker>("HitMarker")
      .Field("image", &HitMarker::image)
      .Field("duration", &HitMarker::duration)
      .Field("hitColor", &HitMarker::hitColor)
      .Field("killColor", &HitMarker::killColor)
      .Field("popScale", &HitMarker::popScale);
  ComponentType<TapHint>("TapHint")
      .Field("hand", &TapHint::hand)
      .Field("ring", &TapHint::ring)
      .Field("period", &TapHint::period)
      .Field("pressDepth", &TapHint::pressDepth)
      .Field("ringGrowth", &TapHint::ringGrowth);
  ComponentType<ShootKeys>("ShootKeys").Field("button", &ShootKeys::button);

  ComponentType<MySwipeManager>("MySwipeManager").Method("Reset", &MySwipeManager::Reset);

  ComponentType<CameraShake>("CameraShake")
      .Field("magnitude", &CameraShake::magnitude, Range(0, 10))
      .Field("duration", &CameraShake::duration, Range(0, 10))
      .RoutineMethod("Shake", &CameraShake::Shake);

  ComponentType<VfxManager>("VfxManager")
      .Field("duckExplosion", &VfxManager::duckExplosion)
      .Field("bulletDecal", &VfxManager::bulletDecal)
      .Field("waterSplash", &VfxManager::waterSplash);

  ComponentType<FirstPersonController>("FirstPersonController")
      .Field("cameraTransform", &FirstPersonController::cameraTransform)
      .Field("eggExplosion", &FirstPersonController::eggExplosion)
      .Field("guns", &FirstPersonController::guns)
      .Field("hand", &FirstPersonController::hand)
      .Field("hunterHead", &FirstPersonController::hunterHead)
      .Field("hunter", &FirstPersonController::hunter)
      .Field("hunterParent", &FirstPersonController::hunterParent)
      .Field("head", &FirstPersonController::head)
      .Field("cameraSensitivity", &FirstPersonController::cameraSensitivity)
      .Field("hunterSesitivity", &FirstPersonController::hunterSesitivity)
      .Field("playerSesitivity", &FirstPersonController::playerSesitivity)
      .Field("jumpCurve", &FirstPersonController::jumpCurve)
      .Field("rotator", &FirstPersonController::rotator)
      .Field("hunterAnim", &FirstPersonController::hunterAnim)
      .Method("SetMovementParams", &FirstPersonController::SetMovementParams)
      .Method("StartMovement", &FirstPersonController::StartMovement)
      .Method("PlayEggExplosion", &FirstPersonController::PlayEggExplosion)
      .Method("DisactiveGuns", &FirstPersonController::DisactiveGuns)
      .RoutineMethod("MoveToTheStartOfTheTheNextPlatform",
                     &FirstPersonController::MoveToTheStartOfTheTheNextPlatform)
      .RoutineMethod("MoveToTheEndOfPlatform", &FirstPersonController::MoveToTheEndOfPlatform);

  ComponentType<SimpleGun>("SimpleGun")
      .Field("anim", &SimpleGun::anim)
      .Field("viewPoint", &SimpleGun::viewPoint)
      .Field("weaponSensitivity", &SimpleGun::weaponSensitivity)
      .Field("weaponLayer", &SimpleGun::weaponLayer)
      .Field("shotgun", &SimpleGun::shotgun)
      .Field("bazooka", &SimpleGun::bazooka)
      .Field("muzzleFlashShotgun", &SimpleGun::muzzleFlashShotgun)
      .Field("muzzleFlashBazooka", &SimpleGun::muzzleFlashBazooka)
      .Field("range", &SimpleGun::range, Range(0, 10000))
      .Field("fireRate", &SimpleGun::fireRate, Range(0, 10))
      .Method("OnAimPressed", &SimpleGun::OnAimPressed)
      .Method("SetGunShootable", &SimpleGun::SetGunShootable)
      .Method("MoveToNextPlatform", &SimpleGun::MoveToNextPlatform)
      .Method("CheckHuntedDucksOverall", &SimpleGun::CheckHuntedDucksOverall);

  ComponentType<Platform>("Platform")
      .Field("duckNumbers", &Platform::duckNumbers, Range(0, kMaxEntries))
      .Field("duckIntervals", &Platform::duckIntervals, Range(0, kMaxDelay, kMaxEntries))
      .Field("pattern", &Platform::pattern, MaxCount(kMaxEntries))
      .Field("duckType", &Platform::duckType, MaxCount(kMaxEntries))
      .Field("distanceDuckIntervals", &Platform::distanceDuckIntervals,
             Range(0, kMaxDelay, kMaxEntries))
      .Field("waterDuckPointsHolders", &Platform::waterDuckPointsHolders, MaxCount(kMaxEntries))
      .Method("SpawnPath", &Platform::SpawnPath)
      .Method("SpawnDuck", &Platform::SpawnDuck)
      .Method("StartSpawningDistanceDucks", &Platform::StartSpawningDistanceDucks);

  ComponentType<PlatformContainer>("PlatformContainer");

  ComponentType<MapGenerator>("MapGenerator")
      .Field("tileTemplate", &MapGenerator::tileTemplate)
      .Field("mapSize", &MapGenerator::mapSize, Range(0, 100))
      .Field("outlinePercent", &MapGenerator::outlinePercent, Range(0, 1))
      .Method("GenerateMap", &MapGenerator::GenerateMap);

  ComponentType<PatternDisplayer>("PatternDisplayer")
      .Field("pattern", &PatternDisplayer::pattern)
      .Method("SpawnPattern", &PatternDisplayer::SpawnPattern);

  ComponentType<DuckController>("DuckController")
      .Field("duckType", &DuckController::duckType)
      .Field("movementType", &DuckController::movementType)
      .Field("health", &DuckController::health, Range(0, 1000))
      .Field("pointTemplate", &DuckController::pointTemplate)
      .Field("helmet", &DuckController::helmet)
      .Field("deathEyes", &DuckController::deathEyes)
      .Field("liveEyes", &DuckController::liveEyes)
      .Field("size", &DuckController::size, Range(0, 1000))
      .Field("playerPath", &DuckController::playerPath)
      .Field("speed", &DuckController::speed, Range(0.01, kMaxSpeed))
      .Field("anim", &DuckController::anim)
      .Method("GeneratePosition", &DuckController::GeneratePosition)
      .Method("Die", &DuckController::Die);

  RegisterBossTypes();
  RegisterPostLevelTypes();

  ComponentType<DuckRagdollController>("DuckRagdollController")
      .Method("ForceBack", &DuckRagdollController::ForceBack)
      .Method("Throw", &DuckRagdollController::Throw);
}

}  // namespace duckrail
