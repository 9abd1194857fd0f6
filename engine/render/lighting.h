// The light and the look of the world around it: one directional light with shadows, ambient
// light, distance fog and the sky gradient.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace duckrail {

/// A directional light shining along its object's +z. The renderer uses the first enabled one.
class Light : public Component {
 public:
  glm::vec4 color{1.0f, 0.96f, 0.88f, 1.0f};
  float intensity = 1.0f;
  /// Whether it casts shadows from renderers that cast them.
  bool shadows = true;
  /// How dark a shadow is: 0 none, 1 no direct light at all.
  float shadowStrength = 0.6f;
};

/// The sky, ambient light, fog and shadow reach of a scene, as plain values.
struct Environment {
  /// Sky gradient: straight up, at the horizon, straight down.
  glm::vec4 skyTopColor{0.30f, 0.55f, 0.90f, 1.0f};
  glm::vec4 skyHorizonColor{0.78f, 0.88f, 0.97f, 1.0f};
  glm::vec4 skyBottomColor{0.55f, 0.62f, 0.70f, 1.0f};
  /// Ambient light from above and from below (blended by the surface's facing).
  glm::vec4 ambientSkyColor{0.50f, 0.55f, 0.62f, 1.0f};
  glm::vec4 ambientGroundColor{0.32f, 0.30f, 0.28f, 1.0f};
  /// Linear distance fog from fogStart to fogEnd (world units from the camera).
  bool fog = true;
  glm::vec4 fogColor{0.78f, 0.88f, 0.97f, 1.0f};
  float fogStart = 40.0f;
  float fogEnd = 160.0f;
  /// How far from the camera shadows reach.
  float shadowDistance = 50.0f;
};

/// The scene's ambient light, fog and sky. The renderer uses the first enabled one, or the
/// Environment defaults when the scene has none.
class RenderSettings : public Component {
 public:
  glm::vec4 skyTopColor = Environment{}.skyTopColor;
  glm::vec4 skyHorizonColor = Environment{}.skyHorizonColor;
  glm::vec4 skyBottomColor = Environment{}.skyBottomColor;
  glm::vec4 ambientSkyColor = Environment{}.ambientSkyColor;
  glm::vec4 ambientGroundColor = Environment{}.ambientGroundColor;
  bool fog = Environment{}.fog;
  glm::vec4 fogColor = Environment{}.fogColor;
  float fogStart = Environment{}.fogStart;
  float fogEnd = Environment{}.fogEnd;
  float shadowDistance = Environment{}.shadowDistance;

  /// The values as a plain Environment.
  Environment ToEnvironment() const {
    return {skyTopColor, skyHorizonColor, skyBottomColor, ambientSkyColor, ambientGroundColor,
            fog,         fogColor,        fogStart,       fogEnd,          shadowDistance};
  }
};

}  // namespace duckrail
