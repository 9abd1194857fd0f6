// What a lost heart looks like: the screen's edges flash red and fade, and the lost heart pops
// larger as it fades out over its place in the row. It runs on real time, so the flash also
// shows in full when the last heart freezes nothing but ends the level.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class SceneObject;
class UiImage;
class UiRect;

/// Plays the damage feedback; on the "Damage Flash" object of the display.
class DamageFlash : public Behaviour {
 public:
  /// The red bands along the screen's edges; each keeps its own colour's alpha as its peak.
  std::vector<Ref<UiImage>> edges;
  /// The heart that pops where the lost heart was (a sibling of the hearts, hidden at rest).
  Ref<UiImage> heartPop;
  /// Seconds of real time the flash lasts.
  float duration = 0.5f;
  /// How much larger the lost heart grows as it fades.
  float popScale = 1.9f;

  void OnCreate() override;
  void OnUpdate() override;

  /// The hunter lost the heart `lostHeart` (its widget, still in place): every damage passes
  /// here once.
  void Play(const SceneObject* lostHeart);
  /// True while the flash shows.
  bool Showing() const { return left_ > 0.0f; }

 private:
  void Apply();

  float left_ = 0.0f;
  std::vector<float> peaks_;
  Ref<UiRect> popRect_;
  glm::vec2 popSize_{0.0f};
};

}  // namespace duckrail
