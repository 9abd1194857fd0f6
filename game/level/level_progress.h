// The level numbers the saves keep beside "GEM": "LEVEL" read as a level of the build and the
// round of the looping game ("ROUND", from 1); and the one way every number of the saves is read
// (the other keys are in game/meta/progress_store.h): a value outside its range is reported once
// per run and read as the nearest sound one, without rewriting the player's save.
#pragma once

#include <string>
#include <string_view>

namespace duckrail {

class Prefs;

namespace progress {

/// The largest number the saves hold.
inline constexpr int kMaxSaved = 2147483647;

/// The integer under `key` within [lo, hi]: absent reads as `absent`; a value that is no integer
/// reads as `absent` and one outside the range as the nearest end, each reported once per run.
int ReadInRange(const Prefs& prefs, const std::string& key, int lo, int hi, int absent);
/// Reports once per run that `key` holds a value no game writes and reads as `reading`.
void ReportOnce(const std::string& key, const Prefs& prefs, std::string_view reading);

/// "LEVEL" as a level of the build (1 when absent or outside 1 to the level count).
int CurrentLevel(const Prefs& prefs);
/// The round of the looping game, from 1.
int Round(const Prefs& prefs);
/// Adds one to the round (the next level after the last one starts it again).
void StartNextRound(Prefs& prefs);

}  // namespace progress
}  // namespace duckrail
