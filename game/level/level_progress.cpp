/*
 * Turns saved integers into usable numbers without trusting what is stored: ReadInRange checks
 * presence, type and range and reports through ReportOnce, Round builds on it, and CurrentLevel
 * makes its own check without a report.
 */
#include "game/level/level_progress.h"

#include <algorithm>
#include <optional>
#include <set>

#include "engine/core/log.h"
#include "engine/core/run_state.h"
#include "engine/storage/prefs.h"
#include "game/level/level_loader.h"

namespace duckrail::progress {

namespace {

// The keys whose odd values were reported in this run, so each is said once.
struct ReportedKeys {
  std::set<std::string> keys;
};

}  // namespace

void ReportOnce(const std::string& key, const Prefs& prefs, std::string_view reading) {
  auto& reported = RunState::Current().Get<ReportedKeys>().keys;
  // The insert fails for a key already in the set, which ends the call before a second warning.
  if (!reported.insert(key).second) return;
  Log::Warning("save: {:?} holds {}, which no game writes; it reads as {}", key,
               prefs.Describe(key), reading);
}

int ReadInRange(const Prefs& prefs, const std::string& key, int lo, int hi, int absent) {
  if (!prefs.HasKey(key)) return absent;
  const std::optional<int> value = prefs.FindInt(key);
  if (!value) {
    ReportOnce(key, prefs, std::to_string(absent));
    return absent;
  }
  if (*value < lo || *value > hi) {
    // With a range starting at 1, a stored 0 reads as 1.
    const int clamped = std::clamp(*value, lo, hi);
    ReportOnce(key, prefs, std::to_string(clamped));
    return clamped;
  }
  return *value;
}

int CurrentLevel(const Prefs& prefs) {
  const std::optional<int> level = prefs.FindInt("LEVEL");
  // An out-of-range level falls back to 1, not to the nearest end: 12 reads as 1, not 8.
  return level && *level >= 1 && *level <= LevelLoader::kLevelCount ? *level : 1;
}

int Round(const Prefs& prefs) {
  return ReadInRange(prefs, "ROUND", 1, kMaxSaved, 1);
}

void StartNextRound(Prefs& prefs) {
  const int round = Round(prefs);
  // At the largest int the round stays put, since adding one would overflow.
  if (round < kMaxSaved) prefs.SetInt("ROUND", round + 1);
}

}  // namespace duckrail::progress
