// A bot that plays a level through the real input path, as a player's finger would: it reads
// where the ducks are, drags the mouse to turn the view onto the one it picks and presses the
// shoot button. It never calls into the behaviours.
#pragma once

#include <cmath>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/colliders.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_rect.h"
#include "game/boss/boss_controller.h"
#include "game/ducks/duck_controller.h"
#include "game/player/first_person_controller.h"
#include "game/player/simple_gun.h"

namespace duckrail {

/// Drives a scripted mouse: drags to aim, clicks the shoot button.
class HunterBot {
 public:
  HunterBot(ScriptedInputSource& script, float frameTime) : script_(script), dt_(frameTime) {}

  /// Where a drag starts: clear of the shoot button.
  static constexpr glm::vec2 kDragStart{150.0f, 520.0f};
  /// A screen point on no widget.
  static constexpr glm::vec2 kEmptyPoint{270.0f, 700.0f};

  /// The shoot button's centre on the screen, or none.
  static std::optional<glm::vec2> ShootButton() {
    SceneObject* button = FindByName("Hunter/Controls/Shoot Button");
    if (!button) return std::nullopt;
    UiRect* rect = button->GetComponent<UiRect>();
    if (!rect) return std::nullopt;
    return rect->ScreenPivot();
  }

  /// One frame of the bot, to run before each frame step. Returns true when it fired a press.
  bool Think() {
    Scene& scene = ActiveScene();
    auto* hunter = scene.FindFirst<FirstPersonController>();
    auto* gun = scene.FindFirst<SimpleGun>();
    if (!hunter || !gun) return false;
    switch (stage_) {
      case Stage::Idle: {
        if (!gun->isShootable) return false;
        Behaviour* target = PickTarget(*hunter);
        if (!target) return false;
        target_ = target;
        lastTargetPosition_ = target->GetTransform().Position();
        script_.MouseMove(kDragStart);
        script_.MouseDown(kDragStart);
        stage_ = Stage::Pressed;
        return false;
      }
      case Stage::Pressed: {
        Behaviour* target = target_.Get();
        if (!target) {
          script_.MouseUp(kDragStart);
          stage_ = Stage::Idle;
          return false;
        }
        // Aim where the duck will be when the press lands, four frames from now.
        const glm::vec3 now = target->GetTransform().Position();
        const glm::vec3 velocity = (now - lastTargetPosition_) / dt_;
        const glm::vec3 aim = now + velocity * (4.0f * dt_);
        dragEnd_ = kDragStart + DragFor(*hunter, aim);
        script_.MouseMove(dragEnd_);
        stage_ = Stage::Dragged;
        return false;
      }
      case Stage::Dragged:
        script_.MouseUp(dragEnd_);
        stage_ = Stage::Released;
        return false;
      case Stage::Released:
        if (auto button = ShootButton()) script_.MouseMove(*button);
        stage_ = Stage::OverButton;
        return false;
      case Stage::OverButton:
        if (auto button = ShootButton()) script_.MouseDown(*button);
        stage_ = Stage::Fired;
        return true;
      case Stage::Fired:
        if (auto button = ShootButton()) script_.MouseUp(*button);
        stage_ = Stage::Idle;
        return false;
    }
    return false;
  }

  /// The nearest live, flying duck or fighting boss ahead of the hunter within a fair
  /// distance.
  static Behaviour* PickTarget(FirstPersonController& hunter) {
    std::vector<Behaviour*> candidates;
    for (DuckController* duck : ActiveScene().FindAll<DuckController>()) candidates.push_back(duck);
    for (BossController* boss : ActiveScene().FindAll<BossController>()) {
      // A boss that waits below the level, or is knocked back, cannot be hit.
      auto* collider = boss->Owner().GetComponent<Collider>();
      if (boss->Enabled() && !boss->isDead && collider && collider->Enabled()) {
        candidates.push_back(boss);
      }
    }
    const glm::vec3 eye = EyeOf(hunter);
    Behaviour* best = nullptr;
    float bestDistance = 1e9f;
    for (Behaviour* duck : candidates) {
      const glm::vec3 p = duck->GetTransform().Position();
      if (p.y < -6.0f) continue;  // not on its path yet
      const glm::vec3 d = p - eye;
      const float distance = glm::length(d);
      if (d.z < 4.0f || distance > 70.0f || distance < 6.0f) continue;
      const float pitch = glm::degrees(std::atan2(d.y, std::hypot(d.x, d.z)));
      if (pitch > 50.0f || pitch < -50.0f) continue;
      if (distance < bestDistance) {
        bestDistance = distance;
        best = duck;
      }
    }
    return best;
  }

 private:
  enum class Stage { Idle, Pressed, Dragged, Released, OverButton, Fired };

  static glm::vec3 EyeOf(FirstPersonController& hunter) {
    Transform* pivot = hunter.GetTransform().GetChild(2);
    return pivot ? pivot->Position() : hunter.GetTransform().Position();
  }

  /// The mouse movement, in pixels over one frame, that turns the view onto `aim`.
  glm::vec2 DragFor(FirstPersonController& hunter, const glm::vec3& aim) const {
    const glm::vec3 d = aim - EyeOf(hunter);
    const float wantYaw = glm::degrees(std::atan2(d.x, d.z));
    const float wantPitch = -glm::degrees(std::atan2(d.y, std::hypot(d.x, d.z)));
    const float yaw = hunter.GetTransform().EulerAngles().y;
    const float turnYaw = DeltaAngle(yaw, wantYaw);
    const float turnPitch = wantPitch - hunter.playerPitch;
    const float perPixel = hunter.playerSesitivity * dt_;
    return glm::vec2(turnYaw / perPixel, -turnPitch / perPixel);
  }

  ScriptedInputSource& script_;
  float dt_;
  Stage stage_ = Stage::Idle;
  Ref<Behaviour> target_;
  glm::vec3 lastTargetPosition_{0.0f};
  glm::vec2 dragEnd_{kDragStart};
};

}  // namespace duckrail
