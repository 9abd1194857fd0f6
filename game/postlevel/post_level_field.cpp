#include "game/postlevel/post_level_field.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "game/boss/boss_duck_collision_detection.h"
#include "game/level/game_manager.h"
#include "game/player/first_person_controller.h"
#include "game/spawning/platform.h"
#include "game/ui/ui_manager.h"

namespace duckrail {

void PostLevelGenerator::OnStart() {
  GeneratePostLevel();
}

void PostLevelGenerator::GeneratePostLevel() {
  Transform& field = GetTransform();
  // With 20 posts the step is 0.05. The colour is sampled at step * (i + 1), so the first post
  // takes 0.05 and the last takes 1.0. The zero case avoids a division by zero.
  gradientInterval = postPartNumber != 0 ? 1.0f / static_cast<float>(postPartNumber) : 1.0f;
  const Template* tpl = postCubeTemplate.Get();
  for (int i = 0; tpl && i < postPartNumber; ++i) {
    SceneObject* post = Spawn(*tpl);
    // Stopping at a failed spawn keeps the numbers without gaps; the row is just shorter.
    if (!post) break;
    if (auto* renderer = post->GetComponent<MeshRenderer>()) {
      SetMaterial(renderer->GetMaterial(),
                  gradient.Evaluate(gradientInterval * static_cast<float>(i + 1)));
    }
    Transform& t = post->GetTransform();
    t.SetParent(&field, true);
    // The post's own depth is the spacing, so posts touch without overlapping: with a z scale of
    // 3, posts 1, 2 and 3 sit at local z 0, 3 and 6.
    t.SetLocalPosition(glm::vec3(0.0f, 0.0f, t.LocalScale().z * static_cast<float>(i)));
    if (Transform* label = ChildPath000(t)) {
      if (auto* text = label->Owner().GetComponent<Text>()) {
        text->text = "\u00d7" + std::to_string(i + 1);
      }
    }
  }
  GameManager* gm = GameManager::instance.Get();
  if (gm && !gm->platforms->empty() && gm->platforms->back()) {
    const glm::vec3 last = gm->platforms->back()->GetTransform().Position();
    // A last platform at y -8 and z 100 puts the field at (0, -10, 122). Without a platform the
    // field stays where it is.
    field.SetPosition(glm::vec3(0.0f, last.y - 2.0f, last.z + 22.0f));
  }
  // The fixed pieces are the first three children because the posts were added after them. Each
  // detach moves the next piece to index 0, hence the constant index. The count must match the
  // pieces in the scene, or the post numbers shift against their labels.
  for (int k = 0; k < 3; ++k) {
    if (Transform* piece = field.GetChild(0)) piece->SetParent(nullptr, true);
  }
}

void PostLevelGenerator::SetMaterial(Material& material, const glm::vec4& color) {
  material.SetColor(kColorProperty, color);
}

void PostLevelGenerator::StartMeshActivation() {
  StartRoutine(&PostLevelGenerator::ActiveMeshRenderers);
}

Routine PostLevelGenerator::ActiveMeshRenderers() {
  // Refs are held instead of raw pointers because the routine waits between posts, and a renderer
  // may be destroyed meanwhile.
  std::vector<Ref<MeshRenderer>> renderers;
  for (MeshRenderer* r : Owner().GetComponentsInChildren<MeshRenderer>()) renderers.push_back(r);
  for (const Ref<MeshRenderer>& ref : renderers) {
    co_await Seconds(0.01f);
    MeshRenderer* renderer = ref.Get();
    if (!renderer) continue;
    renderer->SetEnabled(true);
    // The label is a separate object, and PostRectangle does not place it until it is active.
    if (auto* post = renderer->Owner().GetComponent<PostRectangle>()) {
      if (post->indexText) post->indexText->Owner().SetActive(true);
    }
  }
}

void PostLevelGenerator::ActiveColliders() {
  for (Collider* c : Owner().GetComponentsInChildren<Collider>()) c->SetEnabled(true);
}

Transform* PostLevelGenerator::Post(int post) const {
  // Numbers below 1 give null, which covers the 0 that NearestPost returns for an empty row.
  return post >= 1 ? GetTransform().GetChild(post - 1) : nullptr;
}

int PostLevelGenerator::PostCount() const {
  return GetTransform().ChildCount();
}

int PostLevelGenerator::NearestPost(const glm::vec3& point) const {
  int best = 0;
  float bestDistance = 0.0f;
  for (int k = 1; k <= PostCount(); ++k) {
    const glm::vec3 d = Post(k)->Position() - point;
    // Along the row and across it; height does not choose a post.
    const float distance = d.x * d.x + d.z * d.z;
    // The strict comparison keeps the lower number on a tie: a point midway between posts 3 and 4
    // gives 3.
    if (best == 0 || distance < bestDistance) {
      best = k;
      bestDistance = distance;
    }
  }
  return best;
}

namespace {

// Where a post's label stands on `view`'s screen: over the middle of the post's top (z: the
// depth, negative behind the view).
glm::vec3 LabelPoint(const Camera& view, const Transform& post) {
  return view.WorldToScreen(post.Position() + kUp * (0.5f * post.LossyScale().y + 0.6f));
}

// The size of a label's text in canvas units, its outline included.
glm::vec2 LabelSize(const Text& text) {
  const int px = static_cast<int>(std::lround(text.fontSize));
  const float outline = 2.0f * text.outlineWidth;
  return {static_cast<float>(Fonts::MeasureWidth(text.text, px, text.bold)) + outline,
          static_cast<float>(Fonts::LineHeight(px, text.bold)) + outline};
}

// True when two labels' texts, standing centred on `a` and `b` with these sizes (pixels),
// overlap.
bool LabelsOverlap(glm::vec2 a, glm::vec2 sizeA, glm::vec2 b, glm::vec2 sizeB) {
  return std::abs(a.x - b.x) * 2.0f < sizeA.x + sizeB.x &&
         std::abs(a.y - b.y) * 2.0f < sizeA.y + sizeB.y;
}

}  // namespace

void PostRectangle::OnLateUpdate() {
  if (!indexText || !indexText->Owner().ActiveInHierarchy()) return;
  Transform* frame = indexText->GetTransform().Parent();
  auto* rect = frame ? frame->Owner().GetComponent<UiRect>() : nullptr;
  auto* canvas = frame ? frame->Owner().GetComponentInParent<Canvas>() : nullptr;
  if (!rect || !canvas) return;
  // The view is the topmost camera that clears the screen (the boss camera once it follows
  // the throw, the main camera before): drawn last, so the deepest, the later of equals.
  const Camera* view = nullptr;
  for (const Camera* camera : ActiveScene().Enabled<Camera>()) {
    if ((camera->clearFlags == CameraClear::Skybox ||
         camera->clearFlags == CameraClear::SolidColor) &&
        (!view || camera->depth >= view->depth)) {
      view = camera;
    }
  }
  if (!view) return;
  const Transform& post = GetTransform();
  const glm::vec3 screen = LabelPoint(*view, post);
  const float scale = canvas->ScaleFactor();
  rect->anchorMin = glm::vec2(0.0f);
  rect->anchorMax = glm::vec2(0.0f);
  // Behind the view the label leaves the screen.
  rect->anchoredPosition =
      screen.z > 0.0f && scale > 0.0f ? glm::vec2(screen) / scale : glm::vec2(-10000.0f);
  // Only labels a player can read show: one that a nearer post's label would cover (the far
  // posts' labels crowd into one smear) stays hidden, and none shows through a panel that
  // ends the level.
  bool readable = screen.z > 0.0f;
  const UIManager* ui = UIManager::instance.Get();
  if (ui && ((ui->winPanel && ui->winPanel->ActiveInHierarchy()) ||
             (ui->losePanel && ui->losePanel->ActiveInHierarchy()))) {
    readable = false;
  }
  const Transform* row = post.Parent();
  const glm::vec2 size = LabelSize(*indexText) * scale;
  for (int i = 0; readable && row && i < row->ChildCount(); ++i) {
    const Transform* other = row->GetChild(i);
    if (!other || other == &post || !other->Owner().ActiveInHierarchy()) continue;
    const auto* label = other->Owner().GetComponent<PostRectangle>();
    if (!label || !label->indexText || !label->indexText->Owner().ActiveInHierarchy()) continue;
    const glm::vec3 near = LabelPoint(*view, *other);
    if (near.z > 0.0f && near.z < screen.z &&
        LabelsOverlap(screen, size, near, LabelSize(*label->indexText) * scale)) {
      readable = false;
    }
  }
  indexText->SetEnabled(readable);
}

void PostRectangle::OnCollisionEnter(const Collision& collision) {
  // Every part of a tumbling body touches the post: one thud for the blow, not one per part.
  const float speed = glm::length(collision.relativeVelocity);
  const double now = Time::Now();
  if (speed < 2.0f || (heardAt_ >= 0.0 && now - heardAt_ < 0.3)) return;
  heardAt_ = now;
  Audio::Play("land", std::clamp(speed / 12.0f, 0.35f, 1.0f));
}

void PostLevelBlink::OnEnable() {
  timesToBlink = 5;
  _materialBlock = MaterialPropertyBlock();
  _renderer = Owner().GetComponent<MeshRenderer>();
  if (!_renderer) return;
  // Starting from the renderer's current block keeps overrides other than the colour when the
  // block is written back.
  _renderer->GetPropertyBlock(_materialBlock);
  blinkInterval = 0.12f;
  startColor = _renderer->GetMaterial().Color();
  blinkColor = glm::vec4(1.0f);
  StartRoutine(Blink());
}

Routine PostLevelBlink::Blink() {
  Audio::Play("blink", 0.55f);
  _materialBlock.SetColor(kColorProperty, blinkColor);
  if (_renderer) _renderer->SetPropertyBlock(_materialBlock);
  co_await Seconds(blinkInterval);
  _materialBlock.SetColor(kColorProperty, startColor);
  if (_renderer) _renderer->SetPropertyBlock(_materialBlock);
  co_await Seconds(blinkInterval);
  blinkCounter += 1;
  if (blinkCounter <= timesToBlink) StartRoutine(Blink());
}

void PostStageController::OnStart() {
  renderer = Owner().GetComponent<MeshRenderer>();
}

void PostStageController::OnTriggerEnter(Collider& /*other*/) {
  if (renderer) renderer->SetEnabled(true);
  Log::Info("Trigger");
}

void BossRaycaster::OnStart() {
  points.clear();
}

// Casts one ray straight down from each probe point and collects the numbers of the posts hit. The
// result covers whatever `points` holds, so the list must be empty at the call.
int BossRaycaster::RaycastProcess() {
  for (const Ref<Transform>& from : raycastPoints) {
    if (!from) continue;
    RaycastHit hit;
    if (Physics::Raycast(from->Position(), glm::vec3(0.0f, -1.0f, 0.0f), hit, Physics::kInfinity,
                         layerMask) &&
        hit.object) {
      // The sibling index counts from 0 and the labels from 1, so the post at index 6 is number 7.
      points.push_back(hit.object->GetTransform().GetSiblingIndex() + 1);
    }
  }
  // No ray met a post: the caller picks the post itself.
  if (points.empty()) return 0;
  int best = points.front();
  for (int p : points) {
    // A body lying across posts 3 and 4 scores 4.
    if (p > best) best = p;
  }
  return best;
}

}  // namespace duckrail
