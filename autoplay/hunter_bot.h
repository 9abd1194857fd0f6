// The autoplay bot: it plays a level through the real input path, as a player's finger would.
// It reads the scene to see where the targets are, then drags the mouse to turn the view onto
// the one it picks and presses the shoot button; in the post-level tapping step it taps the
// tap area; a tip it closes with its button. Asked to, it buys an item in the shop and plays a
// level from the map on the start screen. It never calls into the behaviours.
//
// Targets are found generically, whatever kind of duck or boss carries them: every active,
// enabled, solid collider on a layer of the gun's `weaponLayer` that is not an obstacle, within
// reach of the view. Threats (whatever is near the hunter and coming closer) go first.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>

#include <glm/glm.hpp>

#include "autoplay/view_watch.h"
#include "engine/core/object.h"
#include "engine/input/input.h"

namespace duckrail {

class Camera;
class Collider;
class SimpleGun;

/// How the bot plays.
enum class BotKind {
  /// Hunts every duck it can, at once and on target.
  Perfect,
  /// A quick player: about 250 ms to react to a new target, and a little aim noise. It sees as
  /// a person does: only what is on the screen, and nothing that something near the eye hides.
  Human,
  /// Never shoots; it only makes the press that starts the level.
  Idle,
};

/// The bot's name on the command line ("perfect", "human", "idle"), or none.
std::optional<BotKind> ParseBotKind(const std::string& name);
/// The command-line name of a kind.
const char* BotKindName(BotKind kind);

/// Settings of a bot.
struct BotOptions {
  BotKind kind = BotKind::Perfect;
  /// Seed of the bot's own generator (reaction times, aim noise); the game's is not touched.
  std::uint32_t seed = 1;
  /// The fixed frame time the bot's frames are stepped with.
  float frameTime = 1.0f / 60.0f;
  /// Taps in the post-level tapping step; none = as fast as a quick player for the whole step.
  std::optional<int> taps;
  /// Taps per second in the tapping step.
  float tapRate = 12.0f;
  /// Seconds from seeing a new target to starting to aim at it (human only).
  float reactionTime = 0.25f;
  /// Spread of the reaction time, seconds either side (human only).
  float reactionSpread = 0.05f;
  /// Standard deviation of the aim error, degrees on each axis (human only).
  float aimNoise = 1.0f;
  /// With nothing on the screen, seconds between two glances toward where a duck is heard, and
  /// the spread of a glance, degrees on each axis (human only).
  float glanceInterval = 0.3f;
  float glanceNoise = 6.0f;
  /// On the first start screen: buy (and so wear) this shop item, or wear it when bought.
  std::string buy;
  /// On the first start screen after that: open the map and play this level from it.
  int mapLevel = 0;
};

/// Drives a scripted mouse: drags to aim, clicks the shoot button, taps the tap area.
class HunterBot {
 public:
  HunterBot(ScriptedInputSource& script, BotOptions options);
  /// A bot of `kind` with the default settings, stepped at `frameTime`.
  HunterBot(ScriptedInputSource& script, BotKind kind, float frameTime);

  /// Where a drag starts: clear of the shoot button.
  static constexpr glm::vec2 kDragStart{150.0f, 520.0f};
  /// A screen point on no widget.
  static constexpr glm::vec2 kEmptyPoint{270.0f, 700.0f};

  /// The shoot button's centre on the screen, or none.
  static std::optional<glm::vec2> ShootButton();
  /// The centre on the screen of the active UI object with this name (a '/' path allowed).
  static std::optional<glm::vec2> WidgetCentre(const std::string& name);

  /// One frame of the bot, to run before each frame step. Returns true when it fired a press
  /// of the shoot button.
  bool Think();

  /// Clicks a screen point over the next frames (move, press, release), before anything else.
  void Click(glm::vec2 where);
  /// True while a click or a shot is under way.
  bool Busy() const { return stage_ != Stage::Idle || clickStage_ != 0; }

  /// Taps made in the current tapping step.
  int TapsMade() const { return taps_; }
  /// Shoot-button presses made.
  int ShotsFired() const { return shots_; }

  /// Where each candidate target was when last seen, by object index.
  using TargetHistory = std::map<std::uint32_t, glm::vec3>;
  /// What a person sees of the scene: the view on the screen and what near the eye covers it.
  struct Sight {
    const Camera* view = nullptr;
    const NearSight* near = nullptr;
  };
  /// The collider the bot would aim at now, or null: the best visible target for the gun.
  /// With a history, targets that came closer since the last pick go first. With a sight, only
  /// targets whose aim point shows on the screen, unhidden, count.
  static Collider* PickTarget(const SimpleGun& gun);
  static Collider* PickTarget(const SimpleGun& gun, TargetHistory* history,
                              const Sight* sight = nullptr);
  /// The world point a shot should meet to hit this collider.
  static glm::vec3 AimPoint(const Collider& collider);

 private:
  enum class Stage { Idle, Pressed, Dragged, Released, OverButton, Fired };

  bool ThinkClick();
  bool ThinkTip();
  bool ThinkErrands();
  bool ThinkTapping();
  bool ThinkHunting(SimpleGun& gun);
  /// The mouse movement, in pixels over one frame, that turns the view onto `aim`.
  glm::vec2 DragFor(const SimpleGun& gun, const glm::vec3& aim);

  ScriptedInputSource& script_;
  BotOptions options_;
  std::mt19937 random_;

  Stage stage_ = Stage::Idle;
  TargetHistory history_;
  /// What the human bot sees near its eye.
  NearSight near_;
  Ref<Collider> target_;
  glm::vec3 lastTargetPoint_{0.0f};
  glm::vec2 dragEnd_{kDragStart};
  /// The target the human bot is reacting to, and when it may start to aim.
  Ref<Collider> noticed_;
  double aimFrom_ = 0.0;
  /// The drag under way turns the view without a shot; when the next glance may start.
  bool glancing_ = false;
  double nextGlance_ = 0.0;
  glm::vec2 aimError_{0.0f};

  int clickStage_ = 0;
  glm::vec2 clickPoint_{0.0f};

  bool bought_ = false;
  int buyClicks_ = 0;
  bool mapped_ = false;

  bool tapping_ = false;
  bool tapDown_ = false;
  int taps_ = 0;
  double nextTap_ = 0.0;
  double clock_ = 0.0;
  int shots_ = 0;
};

}  // namespace duckrail
