#include "autoplay/hunter_bot.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/colliders.h"
#include "engine/render/camera.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "game/player/first_person_controller.h"
#include "game/player/simple_gun.h"

namespace duckrail {

namespace {

/// The names the bot looks for on the screen.
constexpr const char* kShootButton = "Hunter/Controls/Shoot Button";
constexpr const char* kShootTutorial = "UI/Tutorials/Shoot Tutorial";
constexpr const char* kConsentAccept = "Orvanta Services/Consent Panel/Panel/Window/Accept Button";
constexpr const char* kTapArea = "Tap Area";
constexpr const char* kTipButton = "Progress Menus/Tip Panel/Window/Close Button";
constexpr const char* kShopButton = "Progress HUD/Start Info/Shop Button";
constexpr const char* kShopPanel = "Progress Menus/Shop Panel";
constexpr const char* kShopClose = "Progress Menus/Shop Panel/Window/Close Button";
constexpr const char* kMapButton = "Progress HUD/Start Info/Map Button";
constexpr const char* kMapPanel = "Progress Menus/Map Panel";
constexpr const char* kMapClose = "Progress Menus/Map Panel/Window/Close Button";

/// Reach of a fair target: closer ones are passing the hunter, farther ones are specks.
constexpr float kNearest = 4.0f;
constexpr float kFarthest = 80.0f;
/// The view's pitch limits (degrees; positive looks down), a little inside the rig's.
constexpr float kLowestPitch = 55.0f;
constexpr float kHighestPitch = -50.0f;
/// Frames from the drag to the press of the shoot button: the aim leads the target by this.
constexpr float kLeadFrames = 4.0f;

struct ViewAngles {
  float yaw = 0.0f;
  float pitch = 0.0f;  // positive looks down
};

ViewAngles AnglesOf(const glm::vec3& direction) {
  const float flat = std::hypot(direction.x, direction.z);
  return {glm::degrees(std::atan2(direction.x, direction.z)),
          -glm::degrees(std::atan2(direction.y, flat))};
}

bool IsObstacle(const SceneObject& object) {
  return object.CompareTag(SimpleGun::obstacleTag);
}

/// The centre of a collider's shape in world space.
glm::vec3 ShapeCentre(const Collider& collider) {
  const Transform& t = collider.Owner().GetTransform();
  glm::vec3 local{0.0f};
  if (auto* box = ComponentCast<BoxCollider>(&collider)) local = box->Center();
  if (auto* sphere = ComponentCast<SphereCollider>(&collider)) local = sphere->Center();
  if (auto* capsule = ComponentCast<CapsuleCollider>(&collider)) local = capsule->Center();
  return t.TransformPoint(local);
}

/// An obstacle as seen from the eye: its shape's box in its own space and the eye there, worked
/// out once per pick rather than once per target. Worked out here rather than with a physics
/// query: a query brings the physics world up to date with the transforms at that moment, and
/// the bot must not change the game it watches (a replay, which has no bot, must see the very
/// same world).
struct Obstacle {
  glm::mat4 worldToLocal;
  glm::vec3 eye;  // in the obstacle's space
  glm::vec3 lo{-0.5f};
  glm::vec3 hi{0.5f};
};

Obstacle ObstacleSeenFrom(const Collider& collider, const glm::vec3& eye) {
  Obstacle o;
  o.worldToLocal = collider.Owner().GetTransform().WorldToLocal();
  o.eye = glm::vec3(o.worldToLocal * glm::vec4(eye, 1.0f));
  if (auto* box = ComponentCast<BoxCollider>(&collider)) {
    o.lo = box->Center() - box->Size() * 0.5f;
    o.hi = box->Center() + box->Size() * 0.5f;
  } else if (auto* sphere = ComponentCast<SphereCollider>(&collider)) {
    o.lo = sphere->Center() - glm::vec3(sphere->Radius());
    o.hi = sphere->Center() + glm::vec3(sphere->Radius());
  } else if (auto* capsule = ComponentCast<CapsuleCollider>(&collider)) {
    glm::vec3 half(capsule->Radius());
    half[static_cast<int>(capsule->Direction())] = capsule->Height() * 0.5f;
    o.lo = capsule->Center() - half;
    o.hi = capsule->Center() + half;
  }
  return o;
}

/// True when the segment from the eye to `to` passes through the obstacle's shape.
bool Crosses(const Obstacle& o, const glm::vec3& to) {
  const glm::vec3& a = o.eye;
  const glm::vec3 b = glm::vec3(o.worldToLocal * glm::vec4(to, 1.0f));
  const glm::vec3& lo = o.lo;
  const glm::vec3& hi = o.hi;
  // The segment against the shape's box, one pair of faces at a time.
  float enter = 0.0f;
  float leave = 1.0f;
  const glm::vec3 d = b - a;
  for (int axis = 0; axis < 3; ++axis) {
    if (std::abs(d[axis]) < 1e-9f) {
      if (a[axis] < lo[axis] || a[axis] > hi[axis]) return false;
      continue;
    }
    float t0 = (lo[axis] - a[axis]) / d[axis];
    float t1 = (hi[axis] - a[axis]) / d[axis];
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
    if (enter > leave) return false;
  }
  return true;
}

/// The obstacles of one pick, each worked out when a target first needs it.
class Obstacles {
 public:
  explicit Obstacles(const glm::vec3& eye) : eye_(eye) {}
  void Add(const Collider& collider) { colliders_.push_back(&collider); }
  /// True when any obstacle stands between the eye and `target`.
  bool Block(const glm::vec3& target) {
    if (seen_.size() < colliders_.size()) seen_.resize(colliders_.size());
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
      if (!seen_[i]) seen_[i] = ObstacleSeenFrom(*colliders_[i], eye_);
      if (Crosses(*seen_[i], target)) return true;
    }
    return false;
  }

 private:
  glm::vec3 eye_;
  std::vector<const Collider*> colliders_;
  std::vector<std::optional<Obstacle>> seen_;
};

/// True when the collider came closer to the gun's eye since the history was taken.
bool Closing(const HunterBot::TargetHistory& history, const Collider& collider,
             const SimpleGun& gun) {
  const auto before = history.find(collider.Id().index);
  if (before == history.end() || !gun.viewPoint) return false;
  const glm::vec3 eye = gun.viewPoint->Position();
  return glm::length(before->second - eye) - glm::length(ShapeCentre(collider) - eye) > 0.01f;
}

/// True when a world point shows on the screen of the sight's view, unhidden by what is near
/// the eye.
bool OnScreen(const HunterBot::Sight& sight, const glm::vec3& point) {
  const Camera& view = *sight.view;
  const glm::vec3 s = view.WorldToScreen(point);
  const PixelRect r = view.PixelViewport();
  if (s.z < view.nearClipPlane || s.x < r.x || s.x > r.x + r.width || s.y < r.y ||
      s.y > r.y + r.height) {
    return false;
  }
  return !sight.near || !sight.near->Hides(glm::vec2(s));
}

}  // namespace

std::optional<BotKind> ParseBotKind(const std::string& name) {
  if (name == "perfect") return BotKind::Perfect;
  if (name == "human") return BotKind::Human;
  if (name == "idle") return BotKind::Idle;
  return std::nullopt;
}

const char* BotKindName(BotKind kind) {
  switch (kind) {
    case BotKind::Perfect:
      return "perfect";
    case BotKind::Human:
      return "human";
    case BotKind::Idle:
      return "idle";
  }
  return "perfect";
}

HunterBot::HunterBot(ScriptedInputSource& script, BotOptions options)
    : script_(script), options_(options), random_(options.seed) {}

namespace {
BotOptions OptionsFor(BotKind kind, float frameTime) {
  BotOptions options;
  options.kind = kind;
  options.frameTime = frameTime;
  return options;
}
}  // namespace

HunterBot::HunterBot(ScriptedInputSource& script, BotKind kind, float frameTime)
    : HunterBot(script, OptionsFor(kind, frameTime)) {}

std::optional<glm::vec2> HunterBot::WidgetCentre(const std::string& name) {
  SceneObject* object = FindByName(name);
  if (!object) return std::nullopt;
  UiRect* rect = object->GetComponent<UiRect>();
  if (!rect) return std::nullopt;
  return rect->ScreenPivot();
}

std::optional<glm::vec2> HunterBot::ShootButton() {
  return WidgetCentre(kShootButton);
}

glm::vec3 HunterBot::AimPoint(const Collider& collider) {
  return ShapeCentre(collider);
}

Collider* HunterBot::PickTarget(const SimpleGun& gun) {
  return PickTarget(gun, nullptr);
}

Collider* HunterBot::PickTarget(const SimpleGun& gun, TargetHistory* history, const Sight* sight) {
  const Transform* view = gun.viewPoint.Get();
  if (!view) return nullptr;
  const glm::vec3 eye = view->Position();
  const SceneObject& hunter = gun.Owner();
  TargetHistory seen;
  Obstacles obstacles(eye);
  // One pass sorts the solid colliders on the gun's layers into obstacles and candidates.
  struct Candidate {
    Collider* collider;
    const SceneObject* hit;
  };
  std::vector<Candidate> candidates;
  // The scene's list of enabled colliders, not a walk of the whole tree every frame.
  for (Collider* collider : ActiveScene().Enabled<Collider>()) {
    if (!collider->Enabled() || collider->IsTrigger()) continue;
    const SceneObject& own = collider->Owner();
    if (!gun.weaponLayer.Contains(own.Layer())) continue;
    const SceneObject& hit = collider->HitObject();
    if (IsObstacle(own) || IsObstacle(hit)) {
      obstacles.Add(*collider);
    } else {
      candidates.push_back({collider, &hit});
    }
  }

  Collider* best = nullptr;
  float bestScore = 1e9f;
  for (const auto& [collider, hitObject] : candidates) {
    const SceneObject& hit = *hitObject;
    if (&hit == &hunter || hit.GetTransform().IsChildOf(hunter.GetTransform())) continue;

    const glm::vec3 point = ShapeCentre(*collider);
    const glm::vec3 d = point - eye;
    const float distance = glm::length(d);
    if (distance < kNearest || distance > std::min(kFarthest, gun.range)) continue;
    const ViewAngles angles = AnglesOf(d);
    if (angles.pitch > kLowestPitch || angles.pitch < kHighestPitch) continue;
    seen[collider->Id().index] = point;

    // A barricade or another obstacle in the way: wait until it moves.
    if (obstacles.Block(point)) continue;
    if (sight && sight->view && !OnScreen(*sight, point)) continue;
    float score = distance;
    if (history) {
      if (auto before = history->find(collider->Id().index); before != history->end()) {
        const float closing = glm::length(before->second - eye) - distance;
        if (closing > 0.01f) score *= 0.5f;  // coming closer: a threat first
      }
    }
    if (score < bestScore) {
      bestScore = score;
      best = collider;
    }
  }
  if (history) *history = std::move(seen);
  return best;
}

glm::vec2 HunterBot::DragFor(const SimpleGun& gun, const glm::vec3& aim) {
  const Transform& view = *gun.viewPoint;
  const ViewAngles want = AnglesOf(aim - view.Position());
  const ViewAngles now = AnglesOf(view.Forward());
  const float turnYaw = DeltaAngle(now.yaw, want.yaw) + aimError_.x;
  const float turnPitch = want.pitch - now.pitch + aimError_.y;
  const FirstPersonController* hunter = gun.firstPersonController.Get();
  const float sensitivity = hunter ? hunter->playerSesitivity : 14.0f;
  const float perPixel = std::max(sensitivity * options_.frameTime, 1e-6f);
  return glm::vec2(turnYaw / perPixel, -turnPitch / perPixel);
}

void HunterBot::Click(glm::vec2 where) {
  clickPoint_ = where;
  clickStage_ = 1;
}

bool HunterBot::ThinkClick() {
  switch (clickStage_) {
    case 1:
      script_.MouseMove(clickPoint_);
      script_.MouseDown(clickPoint_);
      clickStage_ = 2;
      return true;
    case 2:
      script_.MouseUp(clickPoint_);
      clickStage_ = 0;
      return true;
    default:
      return false;
  }
}

bool HunterBot::ThinkTapping() {
  // Found among the scene's enabled rectangles, not by a walk of the whole tree every frame
  // while the tap step is hidden.
  std::optional<glm::vec2> area;
  for (UiRect* rect : ActiveScene().Enabled<UiRect>()) {
    if (rect->Owner().Name() == kTapArea) {
      area = rect->ScreenPivot();
      break;
    }
  }
  if (!area) {
    if (tapDown_) script_.MouseUp(kEmptyPoint);
    tapDown_ = false;
    tapping_ = false;
    return false;
  }
  if (!tapping_) {
    tapping_ = true;
    taps_ = 0;
    nextTap_ = clock_;
    if (stage_ != Stage::Idle) {
      // A shot was under way: let go of the screen first.
      script_.MouseUp(dragEnd_);
      stage_ = Stage::Idle;
      return true;
    }
  }
  if (tapDown_) {
    script_.MouseUp(*area);
    tapDown_ = false;
    return true;
  }
  const int wanted = options_.taps.value_or(1 << 30);
  if (taps_ < wanted && clock_ + 1e-9 >= nextTap_) {
    script_.MouseMove(*area);
    script_.MouseDown(*area);
    tapDown_ = true;
    ++taps_;
    nextTap_ += 1.0 / std::max(options_.tapRate, 0.1f);
  }
  return true;
}

bool HunterBot::ThinkTip() {
  // A tip holds the level still until its button is pressed.
  const std::optional<glm::vec2> button = WidgetCentre(kTipButton);
  if (!button) return false;
  if (stage_ != Stage::Idle) {
    // A shot was under way: let go of the screen first.
    script_.MouseUp(dragEnd_);
    stage_ = Stage::Idle;
    return true;
  }
  Click(*button);
  ThinkClick();
  return true;
}

bool HunterBot::ThinkErrands() {
  auto press = [&](const char* name) {
    const std::optional<glm::vec2> where = WidgetCentre(name);
    if (!where) return false;
    Click(*where);
    ThinkClick();
    return true;
  };
  if (!options_.buy.empty() && !bought_) {
    if (!FindByName(kShopPanel)) {
      if (buyClicks_ > 0 || !press(kShopButton)) bought_ = true;
      return !bought_;
    }
    const std::string row = std::string(kShopPanel) + "/Window/Item " + options_.buy;
    SceneObject* price = FindByName(row + "/Price");
    const Text* state = price ? price->GetComponent<Text>() : nullptr;
    // Two presses at most: one buys (or wears a bought item); a second would only find it
    // too dear again.
    if (state && state->text != "WORN" && buyClicks_ < 2) {
      ++buyClicks_;
      return press(row.c_str());
    }
    bought_ = true;
    return press(kShopClose);
  }
  if (options_.mapLevel > 0 && !mapped_) {
    if (!FindByName(kMapPanel)) return press(kMapButton) || (mapped_ = true, false);
    mapped_ = true;
    const std::string cell =
        std::string(kMapPanel) + "/Window/Map Level " + std::to_string(options_.mapLevel);
    return press(cell.c_str());
  }
  // A map left open (the level asked for was locked): close it.
  if (FindByName(kMapPanel)) return press(kMapClose);
  return false;
}

bool HunterBot::Think() {
  clock_ += options_.frameTime;
  if (ThinkClick()) return false;
  if (ThinkTip()) return false;
  if (options_.kind != BotKind::Idle && ThinkTapping()) return false;

  // The consent question, when the deployment asks it, waits for an answer as for a player:
  // the bot accepts, through its button.
  if (auto accept = WidgetCentre(kConsentAccept)) {
    Click(*accept);
    ThinkClick();
    return false;
  }
  // The shoot tutorial holds the level frozen until the first press: press the button.
  if (stage_ == Stage::Idle && FindByName(kShootTutorial)) {
    if (ThinkErrands()) return false;
    if (auto button = ShootButton()) {
      Click(*button);
      ThinkClick();
    }
    return false;
  }
  if (options_.kind == BotKind::Idle) return false;
  const EnabledList<SimpleGun> guns = ActiveScene().Enabled<SimpleGun>();
  SimpleGun* gun = guns.empty() ? nullptr : guns[0];
  if (!gun || !gun->viewPoint) {
    stage_ = Stage::Idle;
    return false;
  }
  return ThinkHunting(*gun);
}

bool HunterBot::ThinkHunting(SimpleGun& gun) {
  switch (stage_) {
    case Stage::Idle: {
      if (!gun.isShootable) return false;
      Sight sight;
      if (options_.kind == BotKind::Human) {
        // A person aims only at what the screen shows.
        sight.view = Camera::Main();
        if (sight.view && gun.firstPersonController) {
          near_.Look(*sight.view, gun.firstPersonController->guns, clock_);
          sight.near = &near_;
        }
      }
      const TargetHistory before = sight.view ? history_ : TargetHistory();
      Collider* target = PickTarget(gun, &history_, sight.view ? &sight : nullptr);
      glancing_ = false;
      Collider* heard = nullptr;
      if (sight.view && clock_ + 1e-9 >= nextGlance_) {
        // What the scene would give first: threats (what comes closer) before the rest.
        TargetHistory scratch = before;
        heard = PickTarget(gun, &scratch);
        // A person turns to a duck heard coming while the screen shows none that comes closer.
        const bool threat = heard && heard != target && Closing(before, *heard, gun) &&
                            (!target || !Closing(before, *target, gun));
        if (target && !threat) heard = nullptr;
      }
      if (heard) {
        // A glance toward where the duck is heard or was last seen, to look again: a drag with
        // no shot.
        target = heard;
        glancing_ = true;
        nextGlance_ = clock_ + options_.glanceInterval;
        std::normal_distribution<float> noise(0.0f, options_.glanceNoise);
        aimError_ = glm::vec2(noise(random_), noise(random_));
      } else if (!target) {
        return false;
      } else if (options_.kind == BotKind::Human) {
        if (noticed_.Get() != target) {
          // A new target: it takes a moment to see it and decide.
          noticed_ = target;
          std::uniform_real_distribution<float> spread(-options_.reactionSpread,
                                                       options_.reactionSpread);
          aimFrom_ = clock_ + options_.reactionTime + spread(random_);
        }
        if (clock_ + 1e-9 < aimFrom_) return false;
        std::normal_distribution<float> noise(0.0f, options_.aimNoise);
        aimError_ = glm::vec2(noise(random_), noise(random_));
      }
      target_ = target;
      lastTargetPoint_ = AimPoint(*target);
      script_.MouseMove(kDragStart);
      script_.MouseDown(kDragStart);
      stage_ = Stage::Pressed;
      return false;
    }
    case Stage::Pressed: {
      Collider* target = target_.Get();
      if (!target || !target->Enabled()) {
        script_.MouseUp(kDragStart);
        stage_ = Stage::Idle;
        return false;
      }
      // Aim where the target will be when the press lands.
      const glm::vec3 now = AimPoint(*target);
      const glm::vec3 velocity = (now - lastTargetPoint_) / options_.frameTime;
      const glm::vec3 aim = now + velocity * (kLeadFrames * options_.frameTime);
      dragEnd_ = kDragStart + DragFor(gun, aim);
      script_.MouseMove(dragEnd_);
      stage_ = Stage::Dragged;
      return false;
    }
    case Stage::Dragged:
      script_.MouseUp(dragEnd_);
      stage_ = Stage::Released;
      return false;
    case Stage::Released:
      if (glancing_) {
        stage_ = Stage::Idle;
        return false;
      }
      if (auto button = ShootButton()) script_.MouseMove(*button);
      stage_ = Stage::OverButton;
      return false;
    case Stage::OverButton:
      if (auto button = ShootButton()) {
        script_.MouseDown(*button);
        ++shots_;
      }
      stage_ = Stage::Fired;
      return true;
    case Stage::Fired:
      if (auto button = ShootButton()) script_.MouseUp(*button);
      stage_ = Stage::Idle;
      return false;
  }
  return false;
}

}  // namespace duckrail
