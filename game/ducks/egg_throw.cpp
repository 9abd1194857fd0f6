#include "game/ducks/egg_throw.h"

#include "engine/audio/audio.h"
#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/level/game_manager.h"
#include "game/player/first_person_controller.h"

namespace duckrail {

SceneObject* SpawnEgg(Behaviour& thrower, TemplateRef& bulletTemplate, const char* what) {
  const Template* tpl = bulletTemplate.Get();
  if (!Required(tpl, what)) return nullptr;
  SceneObject* egg = Spawn(*tpl, thrower.GetTransform().Position() + glm::vec3(0.0f, -0.5f, 0.0f),
                           glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (egg) {
    Audio::Play("throw", 0.8f);  // heard as it leaves the thrower
    egg->AddComponent<EggFlight>().thrower = &thrower;
  }
  return egg;
}

void EggFlight::OnUpdate() {
  // A flight that ends normally removes the egg itself; one whose thrower went stopped for good.
  if (!thrower || thrower->IsDestroying()) Destroy(Owner());
}

Routine FlyEgg(Behaviour& thrower, Ref<Transform> egg, glm::vec3 target,
               Ref<FirstPersonController> hunter) {
  if (!egg) co_return;
  const glm::vec3 s = egg->Position();
  float t = 0.0f;
  while (t < 1.0f) {
    if (!egg) co_return;
    egg->SetPosition(LerpUnclamped(s, target, glm::clamp(t, 0.0f, 1.0f)));
    t += Time::Delta();
    co_await NextFrame();
  }
  // A thrower shot or gone in this very frame is removed at its end: its egg does no harm, as
  // one still in flight would not.
  if (thrower.IsDestroying()) co_return;
  GameManager* gm = GameManager::instance.Get();
  // Once the main boss is dead the level is won: an egg still on its way (the dying boss's own,
  // whose controller stays through its glide) breaks without costing the won level a heart.
  const bool won = gm && gm->IsGameFinished;
  if (hunter) hunter->PlayEggExplosion();
  if (gm && !won) {
    gm->PlayerGotDamaged();
    gm->ShakeCamera();
  }
  // Left whole at the head, the egg and its trail would sit in front of the view.
  if (egg) Destroy(egg->Owner());
}

}  // namespace duckrail
