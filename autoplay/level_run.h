// One level run as autoplay sees it: from the loading of a level scene to its result (won, lost
// or ended), with the counters of the summary line that scripts read:
//   autoplay: level=L result=won|lost|ended hunted=H total=T missed=M hearts=K score=S time=G
// followed by post=P gem=G where the level has a post-level throw, then stars=S (0 to 3, the
// stars the run earned), then hash=X, a fingerprint of
// the scene's state at the end of the run (every object's name, activity, layer and pose, and the
// counters), so that a replay can prove it reproduced the run exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/object.h"

namespace duckrail {

class GameManager;

/// The summary of one level run.
struct RunSummary {
  int level = 0;
  /// "won", "lost" or "ended" (neither: the level stopped, or the frames ran out).
  std::string result = "ended";
  int hunted = 0;
  int total = 0;
  int missed = 0;
  int hearts = 0;
  int score = 0;
  /// Game time of the run, seconds (frozen time, as behind the shoot tutorial, not counted).
  double time = 0.0;
  /// The post the thrown boss came to rest on, and the gem total after the run (once a level
  /// can be won through the post-level throw).
  std::optional<int> post;
  std::optional<int> gem;
  /// Stars earned: one for the win, one for every heart kept, one for every duck hunted.
  int stars = 0;
  std::uint64_t hash = 0;
};

/// The summary line (without a line break).
std::string FormatSummary(const RunSummary& summary);
/// Reads a summary line back; none when the line is not one.
std::optional<RunSummary> ParseSummary(std::string_view line);

/// A fingerprint of the active scene: the objects in hierarchy order with their names, activity,
/// layers and poses.
std::uint64_t SceneHash();

/// Watches the active scene frame by frame for level runs and their results.
class LevelRunWatcher {
 public:
  /// What the last frame brought.
  enum class Event { None, Started, Finished, Empty };

  /// Call after each frame step.
  Event AfterFrame();
  /// Ends the run under way as "ended" (the frames ran out); none when no run is under way.
  std::optional<RunSummary> Abandon();

  /// The summary of the run that finished in the last frame.
  const RunSummary& Finished() const { return finished_; }
  /// True while a run is under way.
  bool Running() const { return running_; }
  /// Game time of the run under way (or of the last one), seconds.
  double RunTime() const { return time_; }
  /// The build index of an empty level scene (Event::Empty).
  int EmptyLevel() const { return emptyLevel_; }

 private:
  RunSummary Summarise(const char* result) const;

  Ref<GameManager> manager_;
  bool running_ = false;
  int level_ = 0;
  double time_ = 0.0;
  int emptyLevel_ = 0;
  int emptyFrames_ = 0;
  RunSummary finished_;
};

}  // namespace duckrail
