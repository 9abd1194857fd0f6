#include "game/player/my_swipe_manager.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/input/input.h"

namespace duckrail {

void MySwipeManager::Reset() {
  swipeDelta = glm::vec2(0.0f);
  startTouch = glm::vec2(0.0f);
  isDraging = false;
}

void MySwipeManager::OnUpdate() {
  isSwiping = false;
  tap = false;
  swipeLeft = swipeRight = swipeUp = swipeDown = false;

  // The mouse: a press starts a drag from where it went down; a release ends it. The input
  // layer reports the first touch as the primary pointer too; a touch is read by the touch
  // step alone, so that its first frame changes nothing.
  const bool mouse = Input::TouchCount() == 0;
  if (mouse && Input::PrimaryPressed()) {
    isDraging = true;
    isHolding = true;
    tap = true;
    startTouch = Input::PointerPosition();
  } else if (mouse && Input::PrimaryReleased()) {
    isDraging = false;
    isHolding = false;
    swipeDelta = glm::vec2(0.0f);
    startTouch = glm::vec2(0.0f);
  }

  // Touches: the first one's phase decides; a touch in its first frame changes nothing.
  if (Input::TouchCount() > 0) {
    const Touch& touch = Input::GetTouch(0);
    switch (touch.phase) {
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        isDraging = true;
        isHolding = true;
        tap = true;
        startTouch = touch.position;
        break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled:
        Log::Info("Touch End");
        isDraging = false;
        isHolding = false;
        swipeDelta = glm::vec2(0.0f);
        startTouch = glm::vec2(0.0f);
        break;
      case TouchPhase::Began:
        break;
    }
  }

  swipeDelta = glm::vec2(0.0f);
  if (isDraging) {
    if (Input::TouchCount() > 0) {
      swipeDelta = Input::GetTouch(0).deltaPosition;
    } else if (Input::PrimaryHeld()) {
      swipeDelta = Input::PointerPosition() - startTouch;
    }
  }

  if (glm::length(swipeDelta) <= 10.0f) return;
  if (std::abs(swipeDelta.x) > std::abs(swipeDelta.y)) {
    if (swipeDelta.x < 0.0f) {
      Log::Info("Left");
      swipeLeft = true;
    } else {
      Log::Info("Right");
      swipeRight = true;
    }
  } else {
    if (swipeDelta.y < 0.0f) {
      Log::Info("Down");
      swipeDown = true;
    } else {
      Log::Info("Up");
      swipeUp = true;
    }
  }
  isSwiping = true;
}

}  // namespace duckrail
