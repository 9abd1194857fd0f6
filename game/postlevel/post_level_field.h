// The scoring field behind the last platform: a row of numbered posts that the boss's body is
// thrown onto. The post numbered k carries the label "×k" and multiplies the level score by k
// when the body comes to rest on it. The field builds its row at the level's first frame,
// shows the posts one by one when the throw begins, makes them solid at the release, and the
// winning post blinks. `BossRaycaster`, on the boss's body, finds the post under the body (the
// body's key parts are held by `BossDuckCollisionDetection`, game/boss).
#pragma once

#include <vector>

#include "engine/anim/gradient.h"
#include "engine/content/templates.h"
#include "engine/core/behaviour.h"
#include "engine/core/layer_mask.h"
#include "engine/core/object.h"
#include "engine/render/material.h"

namespace duckrail {

class FirstPersonController;
class Material;
class MeshRenderer;
class RigidBody;
class Text;
class Transform;

/// Builds, shows and arms the row of posts; on the field's root object.
class PostLevelGenerator : public Behaviour {
 public:
  /// The colours of the posts from the first to the last.
  Gradient gradient;
  /// The gradient step between two posts (1 / `postPartNumber`).
  float gradientInterval = 1.0f;
  /// The number of posts.
  int postPartNumber = 0;
  /// The template of one post; its local z scale is the spacing of the row.
  TemplateRef postCubeTemplate;

  void OnStart() override;

  /// Builds the row behind the last platform and strips the field's three fixed pieces.
  void GeneratePostLevel();
  /// Sets the colour "_Color" of `material`.
  void SetMaterial(Material& material, const glm::vec4& color);
  /// Shows the posts one per frame ("ActiveMeshRenderers").
  void StartMeshActivation();
  /// The routine that shows the posts in label order.
  Routine ActiveMeshRenderers();
  /// Makes every post solid.
  void ActiveColliders();
  /// The post numbered `post` (1-based), or null.
  Transform* Post(int post) const;
  /// The number of posts in the row.
  int PostCount() const;
  /// The number of the post nearest to `point` along the row (0 when the row is empty).
  int NearestPost(const glm::vec3& point) const;
};

/// One post of the row; keeps its label over the post's top on the screen.
class PostRectangle : public Behaviour {
 public:
  /// The post's label, shown together with the post.
  Ref<Text> indexText;

  /// After the camera driver has placed the view, so the label sits on this frame's view.
  int ExecutionOrder() const override { return 30100; }
  void OnLateUpdate() override;
  /// The thrown body lands on the post: a thud as loud as the blow.
  void OnCollisionEnter(const Collision& collision) override;

 private:
  double heardAt_ = -1.0;  // game time of the last thud
};

/// Makes the winning post flash white six times; added at run time.
class PostLevelBlink : public Behaviour {
 public:
  /// The colour override applied to the post's renderer.
  MaterialPropertyBlock _materialBlock;
  /// The post's own renderer.
  Ref<MeshRenderer> _renderer;
  /// Each half of a blink, in seconds.
  float blinkInterval = 0.12f;
  /// The post's colour before blinking.
  glm::vec4 startColor{1.0f};
  /// The flash colour.
  glm::vec4 blinkColor{1.0f};
  /// Repeats after the first blink.
  int timesToBlink = 5;
  /// Blinks done.
  int blinkCounter = 0;

  void OnEnable() override;
  /// One white flash and back.
  Routine Blink();
};

/// A trigger volume of the field that shows its hidden piece when something enters it.
class PostStageController : public Behaviour {
 public:
  /// The volume's own renderer, hidden in the scene.
  Ref<MeshRenderer> renderer;

  void OnStart() override;
  void OnTriggerEnter(Collider& other) override;
};

/// Finds the post under the boss's body; enabled by the throw.
class BossRaycaster : public Behaviour {
 public:
  /// Points on the body from which the field below is probed.
  std::vector<Ref<Transform>> raycastPoints;
  /// The layers of the posts.
  LayerMask layerMask = LayerMask::None();
  /// The post numbers found.
  std::vector<int> points;
  /// The pelvis (a debugging aid).
  Ref<Transform> pelvis;

  void OnStart() override;
  /// The highest post number under the body, or 0 when no ray meets a post.
  int RaycastProcess();
};

}  // namespace duckrail
