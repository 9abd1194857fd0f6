/*
 * Describes the spawning components to the content module: their authored fields with names and
 * limits, and the methods registered by name. The enum tables give the names of the duck kinds and
 * patterns. The limits here bound single values and list lengths, while rules that tie lists
 * together, such as a delay for each entry, belong to the platform check.
 */
#include "game/spawning/register.h"

#include "engine/content/component_types.h"
#include "engine/path/path_holder.h"
#include "game/spawning/map_generator.h"
#include "game/spawning/pattern_displayer.h"
#include "game/spawning/platform.h"
#include "game/spawning/platform_check.h"
#include "game/spawning/platform_container.h"

namespace duckrail {

namespace {

// Limits of the level data: far beyond any level of the game, low enough that no platform can
// stall the game or overflow the level's duck count.
constexpr std::size_t kMaxEntries = 50;  // duck entries, and distance ducks, of one platform
// Applies to each element of both delay lists, whose lengths kMaxEntries bounds. At the limits,
// overallDucksNumber comes to 50 + 50 = 100.
constexpr double kMaxDelay = 120.0;      // seconds before a duck comes

}  // namespace

// A new pattern needs more than a name here: SpawnPath accepts values up to 5 and
// PatternDisplayer::SpawnPattern up to 4.
DUCKRAIL_ENUM_NAMES(Platform::DuckType, {{"Normal", Platform::DuckType::Normal},
                                         {"Water", Platform::DuckType::Water},
                                         {"Boss", Platform::DuckType::Boss}})
DUCKRAIL_ENUM_NAMES(Platform::Pattern, {{"Pattern1", Platform::Pattern::Pattern1},
                                        {"Pattern2", Platform::Pattern::Pattern2},
                                        {"Pattern3", Platform::Pattern::Pattern3},
                                        {"Pattern4", Platform::Pattern::Pattern4},
                                        {"Pattern5", Platform::Pattern::Pattern5},
                                        {"Pattern6", Platform::Pattern::Pattern6}})
DUCKRAIL_ENUM_NAMES(PatternDisplayer::Pattern, {{"Pattern1", PatternDisplayer::Pattern::Pattern1},
                                                {"Pattern2", PatternDisplayer::Pattern::Pattern2},
                                                {"Pattern3", PatternDisplayer::Pattern::Pattern3},
                                                {"Pattern4", PatternDisplayer::Pattern::Pattern4},
                                                {"Pattern5", PatternDisplayer::Pattern::Pattern5}})

void RegisterSpawningTypes() {
  AddPlatformCheck();

  // The child points, mainPath and overallDucksNumber are not fields, because OnCreate sets them
  // from the children and the lists. OnStart passes "StartSpawningDistanceDucks" to CallLater as
  // text, so a rename must change both places.
  ComponentType<Platform>("Platform")
      .Field("duckNumbers", &Platform::duckNumbers, Range(0, kMaxEntries))
      .Field("duckIntervals", &Platform::duckIntervals, Range(0, kMaxDelay, kMaxEntries))
      .Field("pattern", &Platform::pattern, MaxCount(kMaxEntries))
      .Field("duckType", &Platform::duckType, MaxCount(kMaxEntries))
      .Field("distanceDuckIntervals", &Platform::distanceDuckIntervals,
             Range(0, kMaxDelay, kMaxEntries))
      .Field("waterDuckPointsHolders", &Platform::waterDuckPointsHolders, MaxCount(kMaxEntries))
      .Method("SpawnPath", &Platform::SpawnPath)
      .Method("SpawnDuck", &Platform::SpawnDuck)
      .Method("StartSpawningDistanceDucks", &Platform::StartSpawningDistanceDucks);

  // Has no fields: OnCreate fills the list from the children and finds the holder by name.
  ComponentType<PlatformContainer>("PlatformContainer");

  // The largest map is 100 by 100, or 10,000 tiles. Keeping outlinePercent at 1 or less keeps the
  // tile scale, 1 - outlinePercent, from turning negative.
  ComponentType<MapGenerator>("MapGenerator")
      .Field("tileTemplate", &MapGenerator::tileTemplate)
      .Field("mapSize", &MapGenerator::mapSize, Range(0, 100))
      .Field("outlinePercent", &MapGenerator::outlinePercent, Range(0, 1))
      .Method("GenerateMap", &MapGenerator::GenerateMap);

  ComponentType<PatternDisplayer>("PatternDisplayer")
      .Field("pattern", &PatternDisplayer::pattern)
      .Method("SpawnPattern", &PatternDisplayer::SpawnPattern);
}

}  // namespace duckrail
