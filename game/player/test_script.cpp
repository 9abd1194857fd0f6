/*
 * Holds three independent scene tools that work anew each frame from the main camera or the
 * pointer. Two place their own object from a crosshair, one from world to screen and one from
 * screen to an orthographic plane. The third casts a ray under the pointer and then highlights,
 * places or deletes tiles by what it found.
 */
#include "game/player/test_script.h"

#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui_rect.h"

namespace duckrail {
namespace {

// SDL's key code of Delete.
constexpr int kDeleteKey = 0x7F;

void SetLook(const Ref<Transform>& object, const std::shared_ptr<Material>& material) {
  if (!object) return;
  if (MeshRenderer* renderer = object->Owner().GetComponent<MeshRenderer>()) {
    renderer->SetSharedMaterial(material);
  }
}

}  // namespace

void TestScript::OnUpdate() {
  Camera* camera = Camera::Main();
  if (camera && crosshairs)
    GetTransform().SetPosition(camera->WorldToScreen(crosshairs->Position()));
  if (bulletTrail && crosshairs) {
    const glm::vec3 direction = crosshairs->Position() - bulletTrail->Position();
    // A direction shorter than about a millionth of a unit has no usable heading, so the trail
    // keeps its rotation.
    if (glm::dot(direction, direction) > 1e-12f) bulletTrail->SetRotation(LookRotation(direction));
  }
}

void TestV2::OnStart() {
  renderCamera = Camera::Main();
}

void TestV2::OnUpdate() {
  if (!crosshair) return;
  GetTransform().SetPosition(RTtoOrthoWorldCoord(crosshair->ScreenPivot()));
}

float TestV2::map(float s, float a1, float a2, float b1, float b2) {
  // a1 and a2 must differ, as their difference is the divisor. For example, map(5, 0, 10, 0, 100)
  // gives 50.
  return (s - a1) * (b2 - b1) / (a2 - a1) + b1;
}

glm::vec3 TestV2::RTtoOrthoWorldCoord(glm::vec2 coord) const {
  if (!renderCamera || !inventoryGrid) return glm::vec3(0.0f);
  const glm::vec3 c = renderCamera->GetTransform().Position();
  const float s = renderCamera->orthographicSize;
  const glm::vec2 size = inventoryGrid->Size();
  if (size.x == 0.0f || size.y == 0.0f) return glm::vec3(c.x, c.y, 0.0f);
  // Spans 2 * s on both axes, centred on the camera. With the camera at (0, 0), s = 5 and a 100 by
  // 200 grid, the point (50, 50) becomes (0, -2.5, 0).
  return {(c.x - s) + coord.x * 2.0f * s / size.x, (c.y - s) + coord.y * 2.0f * s / size.y, 0.0f};
}

void SelectionManager::OnUpdate() {
  // The old highlight is undone before the new cast, so an object the pointer has left regains its
  // default look.
  if (_selection) {
    SetLook(_selection, defaultMaterial);
    _selection.Reset();
  }

  if (Camera* camera = Camera::Main()) {
    const Ray ray = camera->ScreenRay(Input::PointerPosition());
    RaycastHit hit;
    if (Physics::Raycast(ray.origin, ray.direction, hit) && hit.object) {
      SceneObject& object = *hit.object;
      if (object.CompareTag(selectableTag)) {
        _selection = &object.GetTransform();
        SetLook(_selection, highlightMaterial);
      } else if (object.CompareTag(tileTag)) {
        _selectedTile = &object.GetTransform();
      }
    }
  }

  if (Input::PrimaryHeld() && Input::TouchCount() == 0 && _selection) {
    const auto index = static_cast<std::size_t>(tileType);
    // A kind without a template in the list places nothing.
    const Template* tile = index < tileTemplates.size() ? tileTemplates[index].Get() : nullptr;
    if (tile) {
      Spawn(*tile, _selection->Position() + kUp * 0.5f, glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
            platform.Get());
    }
  }

  for (int key = 1; key <= 5; ++key) {
    // Key 1 gives value 0, Type1, and key 5 gives value 4, Type5.
    if (Input::GetKeyDown('0' + key)) tileType = static_cast<TileType>(key - 1);
  }
  if (Input::GetKeyDown(kDeleteKey) && _selectedTile) Destroy(_selectedTile->Owner());
}

}  // namespace duckrail
