/*
 * Carries the beaten boss to the throw point, counts taps, throws the body and pays out the score.
 * Routines and delayed calls lead from one step to the next: StartPostLevel starts the carry, the
 * carry opens the tapping and schedules the timer, the timer throws, and the throw arms the end
 * check that OnUpdate polls. The flags tapPermission and isThrown decide which part of OnUpdate is
 * live. References are tested again after waits, because the hunter or the boss may be gone by the
 * time a routine resumes.
 */
#include "game/postlevel/post_level_sequence.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/colliders.h"
#include "engine/physics/joints.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/virtual_camera.h"
#include "engine/storage/prefs.h"
#include "game/boss/boss_controller.h"
#include "game/boss/boss_duck_camera.h"
#include "game/boss/boss_duck_collision_detection.h"
#include "game/ducks/duck_ragdoll_controller.h"
#include "game/level/game_manager.h"
#include "game/player/first_person_controller.h"
#include "game/player/my_swipe_manager.h"
#include "game/player/simple_gun.h"
#include "game/player/test_script.h"
#include "game/postlevel/post_level_character_controller.h"
#include "game/postlevel/post_level_field.h"
#include "game/spawning/platform.h"
#include "game/ui/ui_manager.h"

namespace duckrail {

namespace {

// Adds without wrapping: the gem total stops at the largest 32-bit value.
int SaturatingAdd(int a, std::int64_t b) {
  // The sum is made in 64 bits, where an int plus a product of two ints cannot overflow, and only
  // then clamped to the int range.
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}

}  // namespace

void PostLevelSequence::SetVCPostLevel() {
  if (!vcPostLevel) return;
  Transform& vc = vcPostLevel->GetTransform();
  const float n = static_cast<float>(platforms->size());
  // The camera drops 2 units per platform, so 5 platforms lower it by 10. The shift is relative to
  // the current position, so a second call would lower it again.
  vc.SetPosition(vc.Position() - kUp * (2.0f * n));
  if (postLevelMainCamera) postLevelMainCamera->SetPosition(vc.Position());
}

void PostLevelSequence::PostLevelPreparation() {
  if (personController && personController->hunterHead) {
    personController->hunterHead->Owner().SetActive(true);
  }
  if (vcPostCamera) {
    vcPostCamera->priority = 11;
    vcPostCamera->SetEnabled(true);
  }
  // Only the gun models go: the gun and its shoot control work on until the carry ends.
  if (personController) personController->DisactiveGuns();
}

void PostLevelSequence::StartPostLevel() {
  // Later calls stop here. The flag is set before the references are checked, so a start that ends
  // in the warning below also counts as started.
  if (IsPostLevelStarted) return;
  IsPostLevelStarted = true;
  Audio::PlayMusic("play");  // the boss is beaten: the light loop for the throw
  if (testScript) Destroy(testScript->Owner());
  if (personController) personController->SetEnabled(false);
  if (!bossDuck || !personController) {
    Log::Warning("the post-level needs the hunter and the boss's body");
    return;
  }
  SceneObject& boss = bossDuck->Owner();
  // Child 1 of the boss is taken as its pelvis, and ThrowTheDuck aims the camera at the same
  // child. The order of the boss's children must therefore stay as it is.
  if (Transform* pelvis = bossDuck->GetChild(1))
    bossPelvis = pelvis->Owner().GetComponent<RigidBody>();
  Transform& hunter = personController->GetTransform();
  if (auto* collider = hunter.Owner().GetComponent<Collider>()) collider->SetEnabled(false);
  if (Transform* gunPivot = ChildPath000(hunter)) Destroy(gunPivot->Owner());
  if (Transform* body = hunter.GetChild(FirstPersonController::kBodyChild)) Destroy(body->Owner());
  if (auto* controller = boss.GetComponent<BossController>()) Destroy(*controller);
  if (auto* body = boss.GetComponent<RigidBody>()) Destroy(*body);
  Log::Info("Here");
  if (bossDuckHolder && personController->hand) {
    bossDuckHolder->SetParent(personController->hand.Get(), true);
    // Set after the parenting, so the offset is measured in the hand's space and replaces the
    // position that SetParent had kept.
    bossDuckHolder->SetLocalPosition(glm::vec3(-0.93f, 0.3f, -0.77f));
    auto* detection = boss.GetComponent<BossDuckCollisionDetection>();
    if (!bossDuckHolder->Owner().GetComponent<RigidBody>()) {
      // A joint needs a body of its own: the holder's is carried by the hand.
      auto& body = bossDuckHolder->Owner().AddComponent<RigidBody>();
      body.SetIsKinematic(true);
    }
    // This joint ties the boss's head to the holder, so the limp body hangs from the moving hand
    // until ThrowTheDuck destroys it.
    auto& joint = bossDuckHolder->Owner().AddComponent<FixedJoint>();
    if (detection && detection->head) joint.SetConnectedBody(detection->head);
  }
  StartRoutine(&PostLevelSequence::GoToThrowPoint);
}

Routine PostLevelSequence::GoToThrowPoint() {
  if (!bossDuck || !personController) co_return;
  SceneObject& boss = bossDuck->Owner();
  if (auto* animator = boss.GetComponent<Animator>()) animator->SetEnabled(false);
  auto* ragdoll = boss.GetComponent<DuckRagdollController>();
  if (ragdoll) ragdoll->ToggleRagdoll(true);
  if (auto* collider = boss.GetComponent<Collider>()) collider->SetEnabled(false);
  if (auto* detection = boss.GetComponent<BossDuckCollisionDetection>()) {
    if (detection->pelvis) detection->pelvis->AddForce(kUp * 200.0f);
  }
  if (hunterAnim) hunterAnim->Play("Run", -1, 0.0f);
  Audio::Play("carry");
  float t = 0.0f;
  const glm::vec3 start = personController->GetTransform().Position();
  // Without a platform or its end point the hunter stays in place, and the steps after the carry
  // still run.
  glm::vec3 end = start;
  if (!platforms->empty() && platforms->back() && platforms->back()->endPoint) {
    end = platforms->back()->endPoint->Position();
  }
  // Progress grows by frame time, so the carry lasts about one second whatever the distance.
  while (t < 1.0f) {
    if (!personController) co_return;
    personController->GetTransform().SetPosition(
        LerpUnclamped(start, end, glm::clamp(t, 0.f, 1.f)));
    t += Time::Delta();
    co_await NextFrame();
  }
  if (!personController || !bossDuck) co_return;
  if (postLevelGenerator) postLevelGenerator->StartMeshActivation();
  // The loop leaves without placing the hunter at t = 1, so the exact end point is set here.
  personController->GetTransform().SetPosition(end);
  // Detached with its world pose kept, the camera no longer moves with its former parent.
  if (vcPostCamera) vcPostCamera->GetTransform().SetParent(nullptr, true);
  UIManager* ui = UIManager::instance.Get();
  if (ui) ui->ActivePostLevelPanel();
  if (hunterAnim) hunterAnim->Play("Throw");
  // The spin begins with this component. The pointer is kept because each tap changes its speed
  // and the throw destroys it.
  postLevelCharacterController =
      &personController->Owner().AddComponent<PostLevelCharacterController>();
  if (ui) {
    ui->DisactivePostLevelPanel();
    ui->ActivePostLevelSecondStepPanel();
    ui->DisplaySpamTapTutorial();
  }
  bossDuck->SetLocalPosition(glm::vec3(-2.07f, -0.05f, 3.19f));
  bossDuck->SetLocalRotation(Euler(-5.61f, 154.699f, 16.422f));
  tapPermission = true;
  // A player who never taps still gets the weakest throw: the timer starts by itself.
  CallLater(&GameManager::StartTimer, kTapWaitSeconds);
  // Comes last because it destroys personController, which the steps above still use. Only that
  // component goes; the hunter object and the spin just added to it remain.
  ArrowClicked();
}

void PostLevelSequence::ArrowClicked() {
  if (worldArrow) {
    if (auto* animator = worldArrow->Owner().GetComponent<Animator>()) animator->SetEnabled(false);
  }
  Log::Info("ArrowClicked");
  if (personController) {
    // The shoot control leaves with the gun.
    if (Transform* controls = personController->GetTransform().Find("Controls")) {
      controls->Owner().SetActive(false);
    }
    if (auto* gun = personController->Owner().GetComponent<SimpleGun>()) Destroy(*gun);
    Destroy(*personController);
  }
  if (swipeManager) Destroy(*swipeManager);
  if (vcPostLevel) {
    // One above the 11 given to vcPostCamera in PostLevelPreparation, so this camera takes over
    // the view.
    vcPostLevel->priority = 12;
    vcPostLevel->SetEnabled(true);
  }
}

void PostLevelSequence::StartTimer() {
  if (TimerStarted) return;
  Log::Info("Timer is started");
  StartRoutine(&PostLevelSequence::PostLevelTimer);
}

Routine PostLevelSequence::PostLevelTimer() {
  TimerStarted = true;
  // When the display's tap area starts the timer, the automatic start is still pending and is
  // dropped here. At the latest the throw comes about 5.5 seconds after tapping opens: 3 of
  // waiting and 2.5 of tapping.
  CancelCalls(&GameManager::StartTimer);
  float clock = 0.0f;
  while (true) {
    clock += Time::Delta();
    co_await NextFrame();
    if (clock >= kTapSeconds) break;
  }
  // Closed before the throw, so later taps change neither the bar nor the spin.
  tapPermission = false;
  ThrowTheDuck();
}

void PostLevelSequence::ThrowTheDuck() {
  Log::Info("Throw");
  Audio::Play("release");
  UIManager* ui = UIManager::instance.Get();
  if (ui) ui->HideSpamTapTutorial();
  // The posts must be solid before the body flies: it has to land on them, and the rays cast in
  // FinishThrow can only hit colliders.
  if (postLevelGenerator) postLevelGenerator->ActiveColliders();
  if (!bossDuck) return;
  SceneObject& boss = bossDuck->Owner();
  auto* detection = boss.GetComponent<BossDuckCollisionDetection>();
  if (detection && detection->pelvis) detection->pelvis->SetMass(3.0f);
  if (bossDuckCamera) {
    bossDuckCamera->target = bossDuck->GetChild(1);
    bossDuckCamera->SetEnabled(true);
    if (auto* camera = bossDuckCamera->Owner().GetComponent<Camera>()) camera->SetEnabled(true);
  }
  // The world pose is kept, so the flight starts from where the hand held the body.
  bossDuck->SetParent(nullptr, true);
  if (auto* animator = boss.GetComponent<Animator>()) animator->SetEnabled(false);
  if (bossDuckHolder) {
    if (auto* joint = bossDuckHolder->Owner().GetComponent<FixedJoint>()) Destroy(*joint);
  }
  if (auto* ragdoll = boss.GetComponent<DuckRagdollController>()) {
    ragdoll->ToggleRagdoll(true);
    // The body leaves the hand with the throw alone: the swing it had on the spin would add a
    // push whose direction depends on where the spin stood when the timer ran out.
    for (const Ref<RigidBody>& body : ragdoll->rigidBodies) {
      if (!body) continue;
      body->SetVelocity(glm::vec3(0.0f));
      body->SetAngularVelocity(glm::vec3(0.0f));
    }
    // Must follow the loop above, which would otherwise wipe out the velocity the throw gives.
    ragdoll->Throw();
  }
  if (auto* raycaster = boss.GetComponent<BossRaycaster>()) raycaster->SetEnabled(true);
  // Ends both the spin and the repeated upward pushes, which would otherwise go on acting on the
  // pelvis in flight.
  if (postLevelCharacterController) Destroy(*postLevelCharacterController);
  if (hunterAnim) {
    Transform* parent = hunterAnim->GetTransform().Parent();
    parent = parent ? parent->Parent() : nullptr;
    // The object two levels above the animator goes back to no rotation, so the final animation
    // does not depend on where the spin stopped.
    if (parent) parent->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    hunterAnim->Play("Thrown");
  }
  // The bodies were just brought to a standstill, so a check made at once could take a slow pelvis
  // for a landed one.
  CallLater(&PostLevelSequence::SetThrow, 0.5f);
}

void PostLevelSequence::SetThrow() {
  isThrown = true;
  armedTime_ = Time::Now();
}

void PostLevelSequence::OnUpdate() {
  if (isThrown) {
    const bool resting = bossPelvis && glm::length(bossPelvis->Velocity()) < 0.5f;
    // A body that never comes to rest (off the field, falling, rocking) still ends the level.
    const bool overdue = Time::Now() - armedTime_ >= kMaxFlightSeconds - 0.5f;
    // The overdue limit is 7.5 seconds from arming, which is 8 from the release. A missing pelvis
    // ends the throw at once, since there is no speed left to test.
    if (resting || !bossPelvis || overdue) FinishThrow();
  }
  if (tapPermission && Input::PrimaryPressed()) {
    // Thirty taps fill the bar. The amount itself may pass 1; only the pitch below is capped, at
    // 1.6.
    barAmount += 1.0f / 30.0f;
    // The speed is negative, so lowering it spins the hunter faster: 10 taps take it from -300 to
    // -800.
    if (postLevelCharacterController) postLevelCharacterController->speed -= 50.0f;
    if (UIManager::instance) UIManager::instance->UpdatePostLevelBar(barAmount);
    // Each tap ticks a little higher as the bar fills.
    Audio::Play("tap", 0.6f, 1.0f + 0.6f * std::min(barAmount, 1.0f));
  }
}

void PostLevelSequence::FinishThrow() {
  Log::Info("Win");
  int post = 0;
  if (bossDuck) {
    if (auto* raycaster = bossDuck->Owner().GetComponent<BossRaycaster>()) {
      post = raycaster->RaycastProcess();
    }
  }
  const int posts = postLevelGenerator ? postLevelGenerator->PostCount() : 0;
  // The raycaster reports a sibling index plus one, which can exceed the row when a ray hits
  // something else. In a row of 10, a result of 14 is replaced by the nearest post.
  if (post < 1 || post > posts) {
    // No ray met a post (the body lies beside the row, before or beyond it): the nearest post
    // counts, so the level always ends with a post number from the row.
    const glm::vec3 at = bossPelvis ? bossPelvis->GetTransform().Position()
                         : bossDuck ? bossDuck->Position()
                                    : glm::vec3(0.0f);
    const int nearest = postLevelGenerator ? postLevelGenerator->NearestPost(at) : 0;
    Log::Info("no post under the body; the nearest post is {}", nearest);
    // With no row at all the factor is 1, so the score is paid unmultiplied.
    post = nearest > 0 ? nearest : 1;
  }
  if (postLevelGenerator) {
    if (Transform* winner = postLevelGenerator->Post(post)) {
      winner->Owner().AddComponent<PostLevelBlink>();
    }
  }
  // Widened before multiplying: post 10 with a score of 300,000,000 gives 3,000,000,000, too large
  // for an int, and the next line caps it at 2,147,483,647.
  const std::int64_t product = static_cast<std::int64_t>(post) * Score;
  const int finalScore = SaturatingAdd(0, product);
  Log::Info("Final Score: {}", finalScore);
  Prefs& prefs = Prefs::Current();
  // The result is added to the stored total, which counts as 0 when absent. With 40 gems, a score
  // of 12 on post 5 adds 60 and stores 100.
  prefs.SetInt("GEM", SaturatingAdd(prefs.GetInt("GEM", 0), finalScore));
  StartRoutine(DisplayWinMenu(finalScore));
  // Stops OnUpdate from calling this again on the next frame, which would pay the gems twice.
  isThrown = false;
  postReached = post;
}

Routine PostLevelSequence::DisplayWinMenu(int finalScore) {
  co_await Seconds(2.0f);
  // The manager is looked up only after the wait, so one that has gone in the meantime is skipped.
  if (UIManager::instance) UIManager::instance->DisplayWinPanel(finalScore);
}

}  // namespace duckrail
