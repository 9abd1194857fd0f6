// The hit marker on the crosshair: four strokes that flash for a moment when a shot strikes a
// duck — white for a hit, red for a kill — popping slightly larger and settling as they fade.
// It runs on real time, so it shows the same while the game is slowed or frozen.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class UiImage;
class UiRect;

/// Flashes the marker image on a hit.
class HitMarker : public Behaviour {
 public:
  /// The marker picture (hidden between hits).
  Ref<UiImage> image;
  /// Seconds of real time the marker shows.
  float duration = 0.3f;
  /// The colour of a hit that does not kill, and of a kill.
  glm::vec4 hitColor{1.0f, 1.0f, 1.0f, 1.0f};
  glm::vec4 killColor{1.0f, 0.3f, 0.22f, 1.0f};
  /// How much larger the marker starts than its rest size.
  float popScale = 1.4f;

  void OnCreate() override;
  void OnUpdate() override;

  /// Shows the marker from the start.
  void Show(bool killed);
  /// True while the marker shows.
  bool Showing() const { return left_ > 0.0f; }

 private:
  void Apply();

  float left_ = 0.0f;
  glm::vec4 color_{1.0f};
  glm::vec2 restSize_{0.0f};
  Ref<UiRect> rect_;
};

}  // namespace duckrail
