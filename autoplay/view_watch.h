// The watchdog of what the player sees and hears. After every frame it checks the picture a
// person in front of the game would get, worked out from geometry alone (the camera's basis, the
// screen boxes of what is drawn, the widgets' rectangles, the sounds asked for), never from
// pixels read back, so that it costs little enough to stay on in every bot run, headless too:
//
//   roll          the first-person view is tilted (|roll| > 0.5 degrees);
//   eye-height    the eye is too low or too high above the deck it rides, or inside a deck;
//   near-cover    something within 1 unit of the eye covers more than 15 % of the view for more
//                 than 0.25 s;
//   gun-off-view  in first person the gun leaves the lower right of the view: its muzzle off the
//                 view, less than 1 % of the view showing it, or what shows of its screen box
//                 centred outside the view's lower right quarter;
//   own-body      in first person a part of the hunter's own model is drawn in front of the
//                 camera;
//   text-overlap  two texts a player can see overlap (one under a nearly opaque panel is not
//                 seen; one under a see-through panel is);
//   label-over-panel  a world label (a post's number) shows on a panel: drawn over it, or seen
//                 through a see-through one;
//   crosshair     the crosshair is shown while the gun is not in hand;
//   silent-event  a hit, a heart lost, a boss's arrival, the throw, the landing, a win or a
//                 loss plays no sound;
//   clipping      the sound mix clipped.
//
// It only reads the scene: a run with the watchdog is the very same run without it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio/audio.h"
#include "engine/core/object.h"

namespace duckrail {

class Camera;
class Transform;
class FirstPersonController;
class GameManager;
class MeshRenderer;
struct MeshData;

/// One broken rule: the frame it was seen in, the rule's name and what was seen.
struct WatchFault {
  std::int64_t frame = 0;
  std::string rule;
  std::string detail;
};

/// The watchdog's line for a fault (without a line break):
///   watch: frame=F rule=R: what was seen
std::string FormatWatchFault(const WatchFault& fault);

/// A rectangle on the screen, pixels, y up.
struct ScreenBox {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  float Area() const;
  glm::vec2 Size() const { return max - min; }
  bool Empty() const { return !(max.x > min.x && max.y > min.y); }
};
/// The overlap of two boxes (empty when they do not meet).
ScreenBox Intersect(const ScreenBox& a, const ScreenBox& b);

/// The screen box of a local box [lo, hi] placed by `model` as `camera` sees it, clipped at the
/// near plane; none when nothing of it lies in front of the near plane.
std::optional<ScreenBox> ProjectBox(const Camera& camera, const glm::mat4& model,
                                    const glm::vec3& lo, const glm::vec3& hi);
/// The roll of a camera's basis in degrees: how far its right axis tilts out of the horizontal
/// (positive: the right side down).
float RollDegrees(const glm::quat& rotation);

/// A coarse grid over the view (portrait cells of about 17 pixels on the game's screen) that
/// adds up what covers it: a cell counts as covered when its centre is.
class CoverGrid {
 public:
  static constexpr int kColumns = 32;
  static constexpr int kRows = 56;

  /// Empties the grid over `view`.
  void Reset(const ScreenBox& view);
  void AddBox(const ScreenBox& box);
  /// A triangle given in screen pixels.
  void AddTriangle(glm::vec2 a, glm::vec2 b, glm::vec2 c);
  /// Adds the cells another grid over the same view covers.
  void Merge(const CoverGrid& other);
  int Covered() const { return covered_; }
  float Share() const { return static_cast<float>(covered_) / (kColumns * kRows); }
  /// True when the cell under a screen point is covered.
  bool Covers(glm::vec2 screenPoint) const;

 private:
  glm::vec2 ToCells(glm::vec2 p) const;
  void Mark(int x, int y);

  ScreenBox view_;
  std::array<std::uint8_t, kColumns * kRows> cells_{};
  int covered_ = 0;
};

/// Adds what a camera draws of a mesh placed by `model` (its faces turned toward the eye, in
/// front of the near plane) to a grid over that camera's view.
void RasterizeMesh(const Camera& camera, const glm::mat4& model, const MeshData& mesh,
                   CoverGrid& grid);

/// What lies within reach of the eye and covers part of the view: the screen boxes of the drawn
/// meshes and particles less than `kReach` from the eye, from their bounds. Between looks it
/// keeps which renderers were far, to look at them again only once they could have come near.
class NearSight {
 public:
  /// Distance from the eye within which a thing counts as near.
  static constexpr float kReach = 1.0f;
  /// The fastest a drawn thing and the eye close in on each other, units per second (an egg
  /// flies at about 30, the hunter's hop and run at about 20); an eye that moves faster than
  /// this between two looks has jumped, and everything is looked at again.
  static constexpr float kFastest = 60.0f;
  /// Seconds between two looks at every renderer of the scene; in between only those that may
  /// come near are looked at (a renderer made in between is seen at the next scan).
  static constexpr double kScanInterval = 0.1;

  struct Thing {
    std::string name;
    /// Its screen box, clipped to the view.
    ScreenBox box;
    /// The share of the view the box covers.
    float share = 0.0f;
  };

  /// Looks at what is near `view`'s eye now (`now`: a clock in seconds), leaving out the
  /// subtrees under `skipped` (the gun, drawn apart).
  void Look(const Camera& view, const std::vector<Ref<Transform>>& skipped, double now);
  /// The near things of the last look.
  const std::vector<Thing>& Things() const { return things_; }
  /// The share of the view they cover together.
  float Share() const { return share_; }
  /// The one covering the most, or null.
  const Thing* Largest() const;
  /// True when a near thing covers this screen point (its cell of the grid).
  bool Hides(glm::vec2 screenPoint) const;

 private:
  struct Far {
    std::uint32_t generation = 0;
    double until = 0.0;
  };
  std::vector<Far> farUntil_;
  /// The renderers that may come near before the next scan of the whole scene.
  std::vector<Ref<MeshRenderer>> soon_;
  double nextScan_ = 0.0;
  double lastLook_ = 0.0;
  glm::vec3 lastEye_{0.0f};
  std::vector<Thing> things_;
  CoverGrid grid_;
  float share_ = 0.0f;
};

/// What the watchdog measures each frame (for tests and the benchmark).
struct WatchReadings {
  bool firstPerson = false;
  float roll = 0.0f;
  /// The eye's height above the deck under it (none over a gap or off the decks).
  std::optional<float> eyeAboveDeck;
  /// The largest share of the view covered by things within 1 unit of the eye.
  float nearCover = 0.0f;
  std::optional<ScreenBox> gun;
  bool crosshairShown = false;
  bool gunInHand = false;
};

/// Checks each frame of a session. Make one per session; call AfterFrame after each step.
class ViewWatchdog {
 public:
  /// The names of the rules, in the order they are checked.
  static const std::vector<std::string>& RuleNames();

  /// A watchdog of every rule but those named in `skipped`.
  explicit ViewWatchdog(std::set<std::string> skipped = {});

  /// Checks the frame just stepped (`frame` counts from 1); the first fault found, if any.
  std::optional<WatchFault> AfterFrame(std::int64_t frame);
  /// The readings of the last frame checked.
  const WatchReadings& Readings() const { return readings_; }

  /// Seconds something near the eye may cover too much of the view.
  static constexpr float kNearCoverTime = 0.25f;
  /// The share of the view it may cover.
  static constexpr float kNearCoverShare = 0.15f;
  /// The largest roll of a first-person view, degrees.
  static constexpr float kMostRoll = 0.5f;
  /// The eye's heights above its deck.
  static constexpr float kLowestEye = 1.0f;
  static constexpr float kHighestEye = 6.0f;
  /// Seconds of game time after an event within which its sound must start (and before it, for
  /// a sound asked for in the same frame as the event's cause).
  static constexpr float kSoundAfter = 0.5f;

 private:
  struct Event {
    const char* what;
    double time;
    std::int64_t frame;
  };

  std::optional<WatchFault> CheckView(std::int64_t frame, float dt);
  std::optional<WatchFault> CheckScreen(std::int64_t frame);
  std::optional<WatchFault> CheckSound(std::int64_t frame);
  void NoteEvents(const GameManager& gm, double now, std::int64_t frame);

  /// The fault, unless its rule is skipped.
  std::optional<WatchFault> Fault(std::int64_t frame, const char* rule, std::string detail) const;

  std::set<std::string> skipped_;
  NearSight near_;
  /// The hunter's renderers, and when to look for them again.
  std::vector<Ref<MeshRenderer>> ownModel_;
  ObjectId ownModelOf_;
  double ownModelUntil_ = 0.0;
  static constexpr double kOwnModelRefresh = 0.5;
  SoundCapture sounds_;
  WatchReadings readings_;
  float nearCoverFor_ = 0.0f;
  double clock_ = 0.0;

  // What the last frame showed, to tell this frame's events.
  const void* manager_ = nullptr;
  int health_ = 0;
  int hunted_ = 0;
  float bossHealth_ = 0.0f;
  std::set<std::uint32_t> bosses_;
  bool thrown_ = false;
  int post_ = 0;
  bool won_ = false;
  bool lost_ = false;

  std::vector<Event> waiting_;
  std::vector<double> soundTimes_;
  std::int64_t clippedBefore_ = 0;
};

}  // namespace duckrail
