// One stage of a level: its duck plan (entries of a kind, a delay and a flight pattern, plus
// the distance-duck delays), the counts that finish it, and the rail points the hunter walks
// between. Switched on, it builds its flight paths from the pattern templates and creates its
// ducks on their delays (each kind made beside its own behaviour, through `DuckMakers`).
#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/content/templates.h"
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "game/spawning/water.h"

namespace duckrail {

class PathHolder;
class Transform;

/// A platform of the level's row; its children 1, 4, 5 and its last two are its points (the
/// k...Child constants below).
class Platform : public Behaviour {
 public:
  /// The kind of a duck entry.
  enum class DuckType { Normal = 0, Water = 1, Boss = 2 };
  /// The flight pattern of an entry ("Pattern 1" to "Pattern 6").
  enum class Pattern { Pattern1 = 0, Pattern2, Pattern3, Pattern4, Pattern5, Pattern6 };
  /// Water ducks start and end their swim this far above their water points.
  static constexpr float kWaterRaise = 1.3f;
  /// The children a platform reads by number; the last two are counted from the end.
  static constexpr int kBossPointChild = 1;
  static constexpr int kStartPointChild = 4;
  static constexpr int kEndPointChild = 5;
  static constexpr int kMinChildren = 8;

  /// Where the hunter arrives (child 4).
  Ref<Transform> startPoint;
  /// Where the hunter leaves (child 5).
  Ref<Transform> endPoint;
  /// Number of duck entries.
  int duckNumbers = 1;
  /// Entries plus distance ducks: hunted plus missed at which the platform is finished.
  int overallDucksNumber = 0;
  /// Entry j's delay in seconds from the start of spawning.
  std::vector<float> duckIntervals;
  /// Entry j's flight pattern.
  std::vector<Pattern> pattern;
  /// Entry j's kind.
  std::vector<DuckType> duckType;
  /// Slot j: the path built from element j of `pattern`.
  std::vector<Ref<PathHolder>> mainPath;
  /// The path of the object named "Boss Path" (none in levels without the boss).
  Ref<PathHolder> bossPath;
  /// One delay per distance duck.
  std::vector<float> distanceDuckIntervals;
  /// The last child: the group of pattern anchors.
  Ref<Transform> patternPointsParent;
  /// The second-to-last child: the group of barricade points.
  Ref<Transform> barricadePointsParent;
  /// Child k of the anchor group: the anchor of pattern k.
  std::vector<Ref<Transform>> patternPoints;
  std::vector<Ref<Transform>> barricadePoints;
  /// The anchor of the last path built.
  glm::vec3 PointPosition{0.0f};
  glm::quat PointRotation{1.0f, 0.0f, 0.0f, 0.0f};
  int PointIndex = 0;
  /// The templates of the three entry kinds, read from the installed content when used.
  TemplateRef duckTemplate{"Duck"};
  TemplateRef bossDuckTemplate{"Boss Duck"};
  TemplateRef waterDuckTemplate{"Water Duck"};
  /// The boss spawn point (child 1).
  Ref<Transform> bossPoint;
  /// One record of water points per `Water` entry, in the order of those entries.
  std::vector<WaterDuckPointsHolder> waterDuckPointsHolders;

  /// The makers of the entries' ducks, each made beside its own behaviour and set when that
  /// folder's types register: the flying duck, the swimmer and the distance ducks by
  /// game/ducks (duck_spawn.cpp), the boss entry by game/boss (boss_spawn.cpp). The platform
  /// reaches them through its spawn members below and names no folder above it.
  struct DuckMakers {
    /// Creates the flying duck of an entry on the flight path of slot `pathIndex`.
    void (*flyingDuck)(Platform& platform, int pathIndex) = nullptr;
    /// The body of `SpawnWaterDuck`.
    void (*waterDuck)(Platform& platform, int holderIndex) = nullptr;
    /// The body of `StartSpawningDistanceDucks`.
    void (*distanceDucks)(Platform& platform) = nullptr;
    /// The body of `SpawnBossGroup`.
    void (*bossGroup)(Platform& platform) = nullptr;
  };
  static DuckMakers duckMakers;

  void OnCreate() override;
  void OnStart() override;

  /// Builds one flight path per element of `pattern`.
  void SpawnPath();
  /// Starts one spawn routine per entry.
  void SpawnDuck();
  /// Waits `delay` seconds, then creates the entry's duck.
  Routine SpawnDuckRoutine(float delay, int pathIndex, DuckType duckType);
  /// The boss entry: two mini bosses and the main boss, only the first one started.
  void SpawnBossGroup();
  /// Creates the swimming duck of water record `holderIndex`.
  void SpawnWaterDuck(int holderIndex);
  /// Hands the distance-duck delays to the generator.
  void StartSpawningDistanceDucks();
};

}  // namespace duckrail
