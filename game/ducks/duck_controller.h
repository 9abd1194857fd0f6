// The flying duck: it follows its platform's flight path at a constant speed, one increment
// per physics step, escapes at the path's end, and dies when the gun hits it — helmet knocked
// off, dead eyes, ragdoll.
#pragma once

#include <array>
#include <vector>

#include <glm/glm.hpp>

#include "engine/content/templates.h"
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "game/player/shot_target.h"

namespace duckrail {

class Animator;
class BezierPath;
class DuckRagdollController;
class PathHolder;
class SceneObject;
class Transform;

/// A path duck.
class DuckController : public Behaviour, public ShotTarget {
 public:
  /// The duck's kind: `Boss` takes `health` hits and circles a generated loop.
  enum class DuckType { Normal = 0, Boss = 1 };
  /// Which path the duck flies.
  enum class MovementType { Translate = 0, FollowPath = 1 };

  DuckType duckType = DuckType::Normal;
  MovementType movementType = MovementType::FollowPath;
  /// Hits a `Boss` kind duck takes.
  float health = 1.0f;
  /// The ragdoll on the duck's object; found at the first frame.
  Ref<DuckRagdollController> duckRagdollController;
  /// Marker created at each generated loop point.
  TemplateRef pointTemplate;
  /// The helmet, knocked off at death.
  Ref<Transform> helmet;
  /// Dead eyes, shown at death.
  Ref<SceneObject> deathEyes;
  /// Live eyes, hidden at death.
  Ref<SceneObject> liveEyes;
  /// Centre of the box loop points are drawn in.
  glm::vec3 center{0.0f};
  /// Full extents of that box.
  glm::vec3 size{0.0f};
  /// The generated loop (`Translate` movement).
  Ref<PathHolder> playerPath;
  /// The generated loop points.
  std::vector<glm::vec3> pathPoints;
  /// The platform's path (`FollowPath` movement).
  Ref<PathHolder> mainPath;
  /// Distance flown along the current path.
  float travelledDistance = 0.0f;
  /// World units per second along the path.
  float speed = 10.0f;
  /// The duck's animations.
  Ref<Animator> anim;

  void OnStart() override;
  void OnFixedStep() override;

  /// Circles the generated loop.
  void TransLateMovement();
  /// Follows the platform's path; escapes near its end.
  void PathMovement();
  /// Draws the six loop points with their markers.
  void GeneratePosition();
  /// A Bezier path through `points`, closed when asked.
  BezierPath GeneratePath(const std::vector<glm::vec3>& points, bool closedPath);
  /// Takes one hit; returns (killed, boss).
  std::array<bool, 2> UpdateHealth();
  /// A hit on any part of the duck: a hit takes one of its lives; a normal duck's death adds
  /// its score, a boss kind's death beats the level's boss.
  ShotOutcome TakeShot(const RaycastHit& hit) override;
  bool TakesShotsOnItsParts() const override { return true; }
  /// The death: dead eyes, the helmet knocked off, a falling body.
  void Die();
};

}  // namespace duckrail
