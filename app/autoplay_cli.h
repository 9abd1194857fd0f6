// The executable's bot modes: `--autoplay` (the bot plays, printing one summary line per level
// run), `--record FILE` / `--replay FILE` (replays), and `--balance` (many runs of the human-like
// bot on every level, summed up as a table, CSV and a plot).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/runner.h"

namespace CLI {
class App;
}

namespace duckrail {

struct BotOptions;
struct Replay;

/// In a worker of the balance report: ends this process when its parent ends (a killed report
/// leaves no workers running). Does nothing in any other process.
void FollowBalanceParent();

/// How the executable was asked to run, apart from the bot's own options.
struct PlaySettings {
  RunnerOptions runner;
  /// No window and no rendering.
  bool headless = false;
  /// Render offscreen and write the last frame to this PNG.
  std::string screenshot;
  /// Frames to run in all (negative: no limit).
  int frames = -1;
  double fps = 60.0;
  /// --fps-cap in a window: frames per second of real time (0 = as fast as they come);
  /// negative = vsync, and the --fps rate of real time.
  double fpsCap = -1.0;
  /// The level scene to start with (0 or less: the start-up scene, which loads the stored one).
  int level = -1;
  std::optional<std::uint32_t> seed;
  /// The executable itself, for the balance report's worker processes.
  std::string executable;
};

/// The bot's command-line options.
class AutoplayCli {
 public:
  /// Adds the options to the command line.
  void AddTo(CLI::App& cli);
  /// True when one of the bot modes was asked for.
  bool Wanted() const { return autoplay_ || balance_ || !replay_.empty(); }
  /// True when --watch was given with no session of the bot to check (none, or the balance
  /// report's).
  bool WatchWithoutSession() const {
    return (watch_ || !watchSkip_.empty()) && (balance_ || (!autoplay_ && replay_.empty()));
  }
  /// The one line refusing options a replay carries itself, when given with --replay; empty
  /// when the command line is fine.
  std::string ReplayConflict(const CLI::App& cli) const;
  /// The one line refusing --keep-progress where there is no session of the bot whose progress
  /// it could keep, or with --record (a replay carries "LEVEL" and "GEM", not the player's whole
  /// save); empty when the command line is fine.
  std::string KeepProgressConflict() const;
  /// Runs the asked mode; returns the process exit code.
  int Run(const PlaySettings& settings) const;

 private:
  int Autoplay(const PlaySettings& settings) const;
  int Balance(const PlaySettings& settings) const;
  // The steps of a session's set-up that read the bot's options.
  int RunLimit(bool window, const Replay* playback) const;
  RunnerOptions SessionOptions(const PlaySettings& settings, std::uint32_t seed, bool window) const;
  BotOptions SessionBot(const Replay& recording) const;

  bool autoplay_ = false;
  bool watch_ = false;
  std::vector<std::string> watchSkip_;
  std::string bot_ = "perfect";
  int runs_ = 0;
  int taps_ = -1;
  std::string buy_;
  int fromMap_ = 0;
  bool keepProgress_ = false;
  std::string record_;
  std::string replay_;
  bool balance_ = false;
  std::string out_ = ".";
  int jobs_ = 0;
};

}  // namespace duckrail
