/*
 * Binds C++ classes to the string names by which the content module finds a type, reads its fields
 * and calls its methods. Everything happens in one function, which adds the post-level content
 * check and then builds one chained `ComponentType` entry per class. The quoted strings are a
 * contract with the content that uses them, so renaming a C++ member must leave its string alone.
 */
#include "game/postlevel/register.h"

#include "engine/content/component_types.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/virtual_camera.h"
#include "engine/ui/text.h"
#include "game/level/game_manager.h"
#include "game/postlevel/post_level_character_controller.h"
#include "game/postlevel/post_level_check.h"
#include "game/postlevel/post_level_field.h"
#include "game/postlevel/post_level_sequence.h"

namespace duckrail {

// The name "GameManager" is bound here to `PostLevelSequence`, with `GameManager` as its base. The
// entries that point at `&GameManager::` use members of the base; those that point at
// `&PostLevelSequence::` exist only through the derived class.
void RegisterPostLevelTypes() {
  AddPostLevelCheck();

  // The scenes' "GameManager": the level's state (registered first, RegisterLevelTypes) with
  // the post-level half.
  ComponentType<PostLevelSequence>("GameManager")
      .Base<GameManager>()
      .Field("vcPostLevel", &GameManager::vcPostLevel)
      .Field("vcPostCamera", &GameManager::vcPostCamera)
      .Field("postLevelMainCamera", &GameManager::postLevelMainCamera)
      .Method("SetVCPostLevel", &GameManager::SetVCPostLevel)
      .Method("PostLevelPreparation", &GameManager::PostLevelPreparation)
      .Method("StartPostLevel", &GameManager::StartPostLevel)
      .Method("ArrowClicked", &PostLevelSequence::ArrowClicked)
      .Method("StartTimer", &GameManager::StartTimer)
      .Method("ThrowTheDuck", &PostLevelSequence::ThrowTheDuck)
      .Method("SetThrow", &PostLevelSequence::SetThrow)
      .RoutineMethod("GoToThrowPoint", &PostLevelSequence::GoToThrowPoint)
      .RoutineMethod("PostLevelTimer", &PostLevelSequence::PostLevelTimer);

  // `ActiveMeshRenderers` goes through `RoutineMethod` because it is a routine; the other entries
  // are plain calls.
  ComponentType<PostLevelGenerator>("PostLevelGenerator")
      .Field("gradient", &PostLevelGenerator::gradient)
      .Field("postPartNumber", &PostLevelGenerator::postPartNumber)
      .Field("postCubeTemplate", &PostLevelGenerator::postCubeTemplate)
      .Method("GeneratePostLevel", &PostLevelGenerator::GeneratePostLevel)
      .Method("StartMeshActivation", &PostLevelGenerator::StartMeshActivation)
      .Method("ActiveColliders", &PostLevelGenerator::ActiveColliders)
      .RoutineMethod("ActiveMeshRenderers", &PostLevelGenerator::ActiveMeshRenderers);

  ComponentType<PostRectangle>("PostRectangle").Field("indexText", &PostRectangle::indexText);

  // No field or method is bound, so content can name this type but has nothing to set on it.
  ComponentType<PostLevelBlink>("PostLevelBlink");

  ComponentType<PostStageController>("PostStageController");

  // Fields only: this entry gives no method to call by name.
  ComponentType<BossRaycaster>("BossRaycaster")
      .Field("raycastPoints", &BossRaycaster::raycastPoints)
      .Field("layerMask", &BossRaycaster::layerMask)
      .Field("pelvis", &BossRaycaster::pelvis);

  ComponentType<PostLevelCharacterController>("PostLevelCharacterController")
      .Field("force", &PostLevelCharacterController::force)
      .Field("speed", &PostLevelCharacterController::speed)
      .Method("AddForceToPelvis", &PostLevelCharacterController::AddForceToPelvis);
}

}  // namespace duckrail
