// The per-frame gesture detector of the primary pointer: press, hold and four-way swipes,
// published through read-only properties, with a log line per swipe and per finished touch.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"

namespace duckrail {

/// Classifies the primary pointer each frame into a press, a hold and a swipe.
class MySwipeManager : public Behaviour {
 public:
  /// Set on a frame in which a press starts or a touch moves or rests.
  bool tap = false;
  bool swipeLeft = false;
  bool swipeRight = false;
  bool swipeUp = false;
  bool swipeDown = false;
  /// Where the press began (mouse) or where the first touch is this frame.
  glm::vec2 startTouch{0.0f};
  /// The drag measured this frame.
  glm::vec2 swipeDelta{0.0f};
  /// A drag is in progress.
  bool isDraging = false;
  /// The pointer is held (true before any input).
  bool isHolding = true;
  /// A swipe was recognised this frame.
  bool isSwiping = false;

  /// True while the pointer is held (reads `isHolding`).
  bool Tap() const { return isHolding; }
  /// True on the frames in which `tap` was set.
  bool Holding() const { return tap; }
  bool IsSwiping() const { return isSwiping; }
  glm::vec2 SwipeDelta() const { return swipeDelta; }
  bool SwipeLeft() const { return swipeLeft; }
  bool SwipeRight() const { return swipeRight; }
  bool SwipeUp() const { return swipeUp; }
  bool SwipeDown() const { return swipeDown; }

  /// Zeroes the drag and the start point.
  void Reset();
  void OnUpdate() override;
};

}  // namespace duckrail
