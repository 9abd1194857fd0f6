#include "game/player/vfx_manager.h"

#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/particles.h"
#include "game/player/hit_marker.h"

namespace duckrail {

RunRef<VfxManager> VfxManager::instance;

namespace {

void PlayAt(const Ref<ParticleSystem>& effect, const glm::vec3& position) {
  if (!effect) return;
  effect->GetTransform().SetPosition(position);
  effect->Play();
}

}  // namespace

void VfxManager::OnCreate() {
  // The newest effect player wins the slot.
  if (instance && instance.Get() != this) Destroy(*instance.Get());
  instance = this;
}

void VfxManager::OnDestroy() {
  if (instance.Get() == this) instance.Reset();
}

void VfxManager::PlayDuckExplosion(const glm::vec3& position) {
  PlayAt(duckExplosion, position);
}

void VfxManager::PlayBulletDecal(const glm::vec3& position, const glm::vec3& normal) {
  if (!bulletDecal) return;
  if (glm::length(normal) > 0.0f) {
    const glm::vec3 forward = glm::normalize(normal);
    // A normal straight up or down needs another up direction to turn toward.
    const glm::vec3 up = std::abs(glm::dot(forward, kUp)) > 0.99f ? kForward : kUp;
    bulletDecal->GetTransform().SetRotation(LookRotation(forward, up));
  }
  PlayAt(bulletDecal, position);
}

void VfxManager::PlayWaterSplash(const glm::vec3& position) {
  PlayAt(waterSplash, position);
  Audio::Play("splash");
}

void VfxManager::PlayDuckHit(bool killed) {
  Audio::Play(killed ? "quack" : "hit");
  // The scene lists its enabled markers: with one listed it is the one, otherwise the walk in
  // hierarchy order decides (several, or none listed yet).
  Scene& scene = Owner().GetScene();
  const EnabledList<HitMarker> markers = scene.Enabled<HitMarker>();
  HitMarker* marker = markers.size() == 1 ? markers[0] : scene.FindFirst<HitMarker>();
  if (marker) marker->Show(killed);
}

}  // namespace duckrail
