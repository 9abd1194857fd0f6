/*
 * Lists the child platforms and lowers them step by step, and only then places the boss holder,
 * which depends on the last child's final position.
 */
#include "game/spawning/platform_container.h"

#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "game/spawning/platform.h"

namespace duckrail {

void PlatformContainer::OnCreate() {
  platforms = std::make_shared<std::vector<Ref<Platform>>>();
  Transform& self = GetTransform();
  const int count = self.ChildCount();
  for (int i = 0; i < count; ++i) {
    Transform* child = self.GetChild(i);
    platforms->push_back(child->Owner().GetComponent<Platform>());
    // The drop is added to the authored height: children 0, 1 and 2 move by 0, -2 and -4.
    child->SetPosition(child->Position() + glm::vec3(0.0f, -2.0f * static_cast<float>(i), 0.0f));
  }
  SceneObject* holder = Owner().GetScene().FindByName("Boss Duck Holder");
  bossHolder = holder ? &holder->GetTransform() : nullptr;
  if (bossHolder && count > 0) {
    const glm::vec3 last = self.GetChild(count - 1)->Position();
    bossHolder->SetPosition(glm::vec3(0.0f, last.y + 2.3f, last.z + 5.0f));
  }
}

}  // namespace duckrail
