/*
 * Slides a barricade between two fixed ends by two routines that hand over to each other, both
 * running the shared Leg.
 */
#include "game/spawning/water.h"

#include <vector>

#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/colliders.h"

namespace duckrail {

void BarricadeMovement::OnStart() {
  const glm::vec3 authored = GetTransform().Position();
  rightPos = authored + glm::vec3(kReach, 0.0f, 0.0f);
  leftPos = authored - glm::vec3(kReach, 0.0f, 0.0f);
  StartRoutine(&BarricadeMovement::MoveRight);
}

Routine BarricadeMovement::MoveRight() {
  return Leg(rightPos, &BarricadeMovement::MoveLeft, &BarricadeMovement::MoveRight);
}

Routine BarricadeMovement::MoveLeft() {
  return Leg(leftPos, &BarricadeMovement::MoveRight, &BarricadeMovement::MoveLeft);
}

Routine BarricadeMovement::Leg(glm::vec3 endPos, Step next, Step self) {
  float lerpValue = 0.0f;
  // The first leg starts in the middle and covers 3 units; later ones cover 6 in the same second,
  // so twice as fast.
  const glm::vec3 startPos = GetTransform().Position();
  while (lerpValue < 1.0f) {
    GetTransform().SetPosition(startPos + (endPos - startPos) * glm::clamp(lerpValue, 0.0f, 1.0f));
    lerpValue += Time::Delta();
    co_await NextFrame();
  }
  // The loop stops short of the end, so this sets it exactly and the next leg starts from there.
  GetTransform().SetPosition(endPos);
  StartRoutine(next);
  StopRoutine(self);
}

}  // namespace duckrail
