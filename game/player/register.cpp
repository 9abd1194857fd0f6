/*
 * Binds the behaviours of the hunter and of the scene tools to the names by which content refers
 * to them. Each chain opens with a type name and adds fields and methods to it, and Required
 * applies to the field just before it. Members without an entry, such as SimpleGun's huntCounter,
 * are run-time state that the code sets itself. The hunter check looks up some of the same strings
 * in the content, so those must change in both places.
 */
#include "game/player/register.h"

#include "engine/anim/animation_curve.h"
#include "engine/anim/animator.h"
#include "engine/content/component_types.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/render/render_fields.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "game/player/camera_shake.h"
#include "game/player/first_person_controller.h"
#include "game/player/hit_marker.h"
#include "game/player/hunter_check.h"
#include "game/player/my_swipe_manager.h"
#include "game/player/simple_gun.h"
#include "game/player/test_script.h"
#include "game/player/vfx_manager.h"

namespace duckrail {

// Pairs each tile kind with its text name. A kind added to the enum needs a pair here, and a
// template at the matching position in tileTemplates.
DUCKRAIL_ENUM_NAMES(SelectionManager::TileType, {{"Type1", SelectionManager::TileType::Type1},
                                                 {"Type2", SelectionManager::TileType::Type2},
                                                 {"Type3", SelectionManager::TileType::Type3},
                                                 {"Type4", SelectionManager::TileType::Type4},
                                                 {"Type5", SelectionManager::TileType::Type5}})

void RegisterPlayerTypes() {
  // A static flag inside makes a second call add nothing, so a rig's faults are not listed twice.
  AddHunterCheck();

  // Has no fields because OnUpdate works the gesture flags out from input. Reset clears the drag
  // and the start point but leaves isHolding as it was.
  ComponentType<MySwipeManager>("MySwipeManager").Method("Reset", &MySwipeManager::Reset);

  // CheckRig looks for this exact type name on the view pivot and reports a fault when it is not
  // there.
  ComponentType<CameraShake>("CameraShake")
      .Field("magnitude", &CameraShake::magnitude, Range(0, 10))
      .Field("duration", &CameraShake::duration, Range(0, 10))
      .RoutineMethod("Shake", &CameraShake::Shake);

  // None of the effects is Required: VfxManager skips one whose reference is empty.
  ComponentType<VfxManager>("VfxManager")
      .Field("duckExplosion", &VfxManager::duckExplosion)
      .Field("bulletDecal", &VfxManager::bulletDecal)
      .Field("waterSplash", &VfxManager::waterSplash);
  // The duration has no Range; HitMarker itself treats anything under 0.001 seconds as 0.001.
  ComponentType<HitMarker>("HitMarker")
      .Field("image", &HitMarker::image)
      .Field("duration", &HitMarker::duration)
      .Field("hitColor", &HitMarker::hitColor)
      .Field("killColor", &HitMarker::killColor)
      .Field("popScale", &HitMarker::popScale);

  // CheckRig reads "guns" by this name and compares its entries with the models SimpleGun carries.
  // With no list under that name, every carried gun is reported as left out.
  ComponentType<FirstPersonController>("FirstPersonController")
      .Field("cameraTransform", &FirstPersonController::cameraTransform)
      .Required()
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
      .Required()
      .Field("hunterAnim", &FirstPersonController::hunterAnim)
      .Method("SetMovementParams", &FirstPersonController::SetMovementParams)
      .Method("StartMovement", &FirstPersonController::StartMovement)
      .Method("PlayEggExplosion", &FirstPersonController::PlayEggExplosion)
      .Method("DisactiveGuns", &FirstPersonController::DisactiveGuns)
      .RoutineMethod("MoveToTheStartOfTheTheNextPlatform",
                     &FirstPersonController::MoveToTheStartOfTheTheNextPlatform)
      .RoutineMethod("MoveToTheEndOfPlatform", &FirstPersonController::MoveToTheEndOfPlatform);

  // CheckRig also reads "shotgun" and "bazooka", and passes over a name it does not find, so
  // renaming one here and in content would silently end its check. The fireRate is a pause in
  // seconds, not a frequency: 0.33 allows about three shots a second, and a larger value fires
  // more slowly.
  ComponentType<SimpleGun>("SimpleGun")
      .Field("anim", &SimpleGun::anim)
      .Field("viewPoint", &SimpleGun::viewPoint)
      .Required()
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
}

void RegisterSceneToolTypes() {
  ComponentType<TestScript>("TestScript")
      .Field("bulletTrail", &TestScript::bulletTrail)
      .Field("crosshairs", &TestScript::crosshairs);
  // Leaves out renderCamera, which is taken from the main camera at the first frame.
  ComponentType<TestV2>("TestV2")
      .Field("crosshair", &TestV2::crosshair)
      .Field("inventoryGrid", &TestV2::inventoryGrid);
  // Leaves out _selection and _selectedTile, which follow the pointer while the tool runs.
  ComponentType<SelectionManager>("SelectionManager")
      .Field("tileType", &SelectionManager::tileType)
      .Field("selectableTag", &SelectionManager::selectableTag)
      .Field("tileTag", &SelectionManager::tileTag)
      .Field("highlightMaterial", &SelectionManager::highlightMaterial)
      .Field("defaultMaterial", &SelectionManager::defaultMaterial)
      .Field("tileTemplates", &SelectionManager::tileTemplates)
      .Field("platform", &SelectionManager::platform);
}

}  // namespace duckrail
