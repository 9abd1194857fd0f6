#include "app/autoplay_cli.h"

#include <CLI/CLI.hpp>
#include "engine/media/sdl_library.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

#include "app/frame_loop.h"
#include "app/frame_pacer.h"
#include "app/window_play.h"
#include "autoplay/hunter_bot.h"
#include "autoplay/level_run.h"
#include "autoplay/replay.h"
#include "autoplay/view_watch.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/render/render_module.h"
#include "engine/storage/data_dir.h"
#include "engine/storage/prefs.h"
#include "game/level/level_loader.h"

namespace duckrail {

namespace {

/// The saved integers a session starts from, and a replay restores.
constexpr const char* kSavedKeys[] = {"LEVEL", "GEM"};
/// Seconds of frames (whatever the game's time scale) after which a session where no level run
/// began or ended is taken as stuck for good: a run still going is ended, and with none going
/// (nothing to play, a question on screen the bot cannot answer) the session ends.
constexpr double kLongestRun = 900.0;
/// The exit code of a session that got stuck with no level run going.
constexpr int kStuckExit = 4;
/// The largest replay file read.
constexpr std::uintmax_t kLargestReplay = 256u << 20;
/// The analytics file of a bot session with --data-dir, apart from the player's.
constexpr const char* kSessionAnalyticsFile = "autoplay-analytics.sqlite";
/// The exit code of a run on a level scene with nothing to play.
constexpr int kEmptyLevelExit = 3;
/// The exit code of a run the watchdog stopped.
constexpr int kWatchFaultExit = 5;

/// The input of a bot session: what the bot pushes (or, in a replay, what was recorded), frame
/// by frame, optionally recorded. In a window it also pumps SDL's queue for the quit request;
/// the window's own pointer and keys are not game input here, so that a session in the window
/// is the same session as headless.
class SessionInput final : public InputSource {
 public:
  SessionInput(bool pumpWindow, const Replay* playback, std::vector<ReplayEvent>* recording)
      : pumpWindow_(pumpWindow), playback_(playback), recording_(recording) {}

  ScriptedInputSource& Script() { return script_; }

  void Poll(std::vector<InputEvent>& events) override {
    if (pumpWindow_) PumpWindow();
    const std::size_t first = events.size();
    if (playback_) {
      while (next_ < playback_->events.size() && playback_->events[next_].frame == frame_) {
        events.push_back(playback_->events[next_++].event);
      }
    } else {
      script_.Poll(events);
    }
    if (recording_) {
      for (std::size_t i = first; i < events.size(); ++i)
        recording_->push_back({frame_, events[i]});
    }
    ++frame_;
  }

 private:
  static void PumpWindow() {
    SDL_Event event;
    while (Sdl().SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) {
        if (Engine* engine = Engine::CurrentOrNull()) engine->RequestQuit();
      }
    }
  }

  bool pumpWindow_;
  const Replay* playback_;
  std::vector<ReplayEvent>* recording_;
  ScriptedInputSource script_;
  std::int64_t frame_ = 0;
  std::size_t next_ = 0;
};

bool ReadReplayFile(const std::string& file, Replay& replay, const std::string& contentDir,
                    std::string& error) {
  if (std::string reason = NotAFileReason(file); !reason.empty()) {
    error = reason;
    return false;
  }
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) {
    error = "cannot be read";
    return false;
  }
  if (size > kLargestReplay) {
    error = "is too large to be a replay";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot be read";
    return false;
  }
  return ParseReplay(in, replay, error) &&
         CheckReplayMatches(replay, GameVersion(), ContentFingerprint(contentDir), error);
}

void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

/// One bot session, run frame by frame by the frame loop, which owns it.
struct BotSession {
  using Clock = std::chrono::steady_clock;

  /// Runs one frame; false when the session is over (`exitCode` is then final).
  bool Frame();

  Replay playback;
  Replay recording;
  bool replaying = false;
  bool window = false;
  int runLimit = 1;
  std::int64_t frameLimit = 0;
  std::string record;
  std::string screenshot;
  std::string contentDir;
  std::unique_ptr<Runner> runner;
  SessionInput* input = nullptr;
  std::optional<HunterBot> bot;
  LevelRunWatcher watcher;
  std::optional<ViewWatchdog> watchdog;
  std::optional<FramePacer> pacer;
  // Seconds of frames since a run last began or ended: the guard against a stuck session.
  double sinceProgress = 0.0;
  int runsDone = 0;
  int exitCode = 0;
  std::int64_t frame = 0;
  Clock::time_point started;

 private:
  void FinishRun(const RunSummary& summary);
  // After the last frame: the run still going, the recording and the screenshot.
  int Finish();
};

}  // namespace

void AutoplayCli::AddTo(CLI::App& cli) {
  cli.add_flag("--autoplay", autoplay_, "Let the bot play; one summary line per level run");
  cli.add_flag("--watch", watch_,
               "Check every frame of the bot's play for what a player would see and hear; the "
               "first broken rule ends the run with one line");
  cli.add_option("--watch-skip", watchSkip_, "Rules the watchdog leaves unchecked")
      ->delimiter(',')
      ->check(CLI::IsMember(ViewWatchdog::RuleNames()));
  cli.add_option("--bot", bot_, "The bot: perfect, human or idle")
      ->check(CLI::IsMember({"perfect", "human", "idle"}));
  cli.add_option("--runs", runs_, "Level runs before the process ends (balance: runs per level)")
      ->check(CLI::PositiveNumber);
  cli.add_option("--taps", taps_, "Taps the bot makes in the post-level tapping step")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--buy", buy_, "On the first start screen the bot buys and wears this shop item");
  cli.add_option("--from-map", fromMap_,
                 "On the first start screen the bot opens the map and plays this level from it")
      ->check(CLI::Range(1, LevelLoader::kLevelCount));
  cli.add_option("--record", record_, "Write the session's seed and input events to this file");
  cli.add_option("--replay", replay_,
                 "Play a recorded session back; it carries its own level, bot, seed, frame "
                 "rate, runs and taps (those options are refused with it), and --frames ends "
                 "it early");
  cli.add_flag("--balance", balance_, "Play every level with the human bot and report");
  cli.add_option("--out", out_, "Directory of the balance report's CSV and plot");
  cli.add_option("--jobs", jobs_, "Worker processes of the balance report")
      ->check(CLI::PositiveNumber);
}

std::string AutoplayCli::ReplayConflict(const CLI::App& cli) const {
  if (replay_.empty()) return {};
  std::string given;
  for (const char* name : {"--level", "--bot", "--seed", "--fps", "--runs", "--taps"}) {
    const CLI::Option* option = cli.get_option_no_throw(name);
    if (option != nullptr && option->count() > 0)
      given += std::string(given.empty() ? "" : ", ") + name;
  }
  if (given.empty()) return {};
  return "--replay plays the session as it was recorded, so it takes no " + given +
         " (only --frames, to end it early)";
}

int AutoplayCli::Run(const PlaySettings& settings) const {
  if (balance_) return Balance(settings);
  return Autoplay(settings);
}

int AutoplayCli::Autoplay(const PlaySettings& settings) const {
  FollowBalanceParent();
  const bool replaying = !replay_.empty();
  const std::string contentDir = settings.runner.contentDir.string();
  Replay playback;
  if (replaying) {
    std::string error;
    if (!ReadReplayFile(replay_, playback, contentDir, error)) {
      Log::Error("replay {}: {}; it cannot be played back", replay_, error);
      return 2;
    }
  }

  Replay recording;
  recording.gameVersion = GameVersion();
  recording.seed = replaying ? playback.seed : settings.seed.value_or(1);
  recording.frameTime =
      replaying ? playback.frameTime : static_cast<float>(1.0 / std::max(settings.fps, 1.0));
  recording.startScene = replaying ? playback.startScene : std::max(settings.level, 0);
  if (replaying) {
    recording.save = playback.save;
  } else {
    // The session starts from the player's save but never writes it: a bot's wins and losses
    // are not the player's progress.
    std::unique_ptr<Prefs> stored = Prefs::OpenInDataDir(ResolveDataDir(settings.runner.dataDir));
    for (const char* key : kSavedKeys) {
      if (stored->HasKey(key)) recording.save[key] = stored->GetInt(key, 0);
    }
    // A session started at a level plays it as that level: its number on the display and in
    // the reports, and the next level after it.
    if (settings.level > 0) recording.save["LEVEL"] = settings.level;
  }
  const bool window = !settings.headless && settings.screenshot.empty();
  const int runLimit = replaying   ? playback.runs
                       : runs_ > 0 ? runs_
                       : window    ? std::numeric_limits<int>::max()
                                   : 1;
  const std::int64_t asked =
      settings.frames >= 0 ? settings.frames : std::numeric_limits<std::int64_t>::max();
  const std::int64_t frameLimit = replaying ? std::min(playback.frames, asked) : asked;

  RunnerOptions options = settings.runner;
  // Nor are its events the player's: in memory, or in a file of the session's own where
  // --data-dir names a directory.
  options.inMemoryPrefs = true;
  options.analyticsFile = kSessionAnalyticsFile;
  options.seed = recording.seed;
  options.window = window;
  options.offscreen = !settings.screenshot.empty();
  // The watchdog's clipping rule reads the mixer's meters: the sound is mixed without a device.
  const bool clippingWatched =
      watch_ && std::find(watchSkip_.begin(), watchSkip_.end(), "clipping") == watchSkip_.end();
  options.mixSound = options.mixSound || clippingWatched;
  // Everything the frames use belongs to the session, which the frame loop owns: in the browser
  // the loop outlives this call.
  const auto session = std::make_shared<BotSession>();
  BotSession& ses = *session;
  ses.playback = std::move(playback);
  ses.recording = std::move(recording);
  ses.replaying = replaying;
  ses.window = window;
  ses.runLimit = runLimit;
  ses.frameLimit = frameLimit;
  ses.record = record_;
  ses.screenshot = settings.screenshot;
  ses.contentDir = contentDir;
  options.inputSource = [&ses]() -> std::unique_ptr<InputSource> {
    auto source =
        std::make_unique<SessionInput>(ses.window, ses.replaying ? &ses.playback : nullptr,
                                       ses.record.empty() ? nullptr : &ses.recording.events);
    ses.input = source.get();
    return source;
  };
  ses.runner = std::make_unique<Runner>(options);
  Runner& runner = *ses.runner;
  std::string error;
  if (!runner.Start(error)) {
    Log::Error("cannot start: {}", error);
    return 1;
  }
  for (const auto& [key, value] : ses.recording.save) runner.GetPrefs().SetInt(key, value);
  Engine& engine = runner.GetEngine();
  if (!engine.LoadSceneNow(ses.recording.startScene) || !engine.LoadFailure().empty()) {
    Log::Error("the game cannot go on: {}", engine.LoadFailure());
    return 1;
  }

  std::optional<BotKind> kind = ParseBotKind(bot_);
  BotOptions botOptions;
  botOptions.kind = kind.value_or(BotKind::Perfect);
  botOptions.seed = ses.recording.seed;
  botOptions.frameTime = ses.recording.frameTime;
  if (taps_ >= 0) botOptions.taps = taps_;
  botOptions.buy = buy_;
  botOptions.mapLevel = fromMap_;
  ses.bot.emplace(ses.input->Script(), botOptions);
  // An explicit --fps-cap paces a window's frames as in a player's game; else vsync and the
  // fixed frame time's rate of real time.
  RenderModule* renderer = engine.GetModule<RenderModule>();
  if (ses.window && renderer && settings.fpsCap >= 0.0) {
    ses.pacer.emplace(CappedPacing(*renderer, settings.fpsCap));
    ses.pacer->EndFrame();
  }
  if (watch_) ses.watchdog.emplace(std::set<std::string>(watchSkip_.begin(), watchSkip_.end()));
  ses.started = BotSession::Clock::now();
  RunFrameLoop([session] { return session->Frame(); });
  return session->exitCode;
}

void BotSession::FinishRun(const RunSummary& summary) {
  PrintLine(FormatSummary(summary));
  ++runsDone;
}

bool BotSession::Frame() {
  Engine& engine = runner->GetEngine();
  if (frame >= frameLimit || runsDone >= runLimit || engine.QuitRequested()) {
    exitCode = Finish();
    return false;
  }
  if (!replaying) bot->Think();
  runner->Step(recording.frameTime);
  ++frame;
  if (pacer) {
    pacer->EndFrame();
  } else if (window && !FrameLoopPacedByDisplay()) {
    // The same fixed frame time as headless, paced to real time.
    const auto frameLength = std::chrono::duration<double>(recording.frameTime);
    std::this_thread::sleep_until(started + std::chrono::duration_cast<Clock::duration>(
                                                frameLength * static_cast<double>(frame)));
  }
  if (!engine.LoadFailure().empty()) {
    // A level that cannot be built: nothing more can be played.
    if (auto summary = watcher.Abandon()) FinishRun(*summary);
    Log::Error("the game cannot go on: {}", engine.LoadFailure());
    exitCode = 1;
    return false;
  }
  if (watchdog) {
    if (const std::optional<WatchFault> fault = watchdog->AfterFrame(frame)) {
      if (auto summary = watcher.Abandon()) FinishRun(*summary);
      PrintLine(FormatWatchFault(*fault));
      exitCode = kWatchFaultExit;
      exitCode = Finish();
      return false;
    }
  }
  const LevelRunWatcher::Event event = watcher.AfterFrame();
  sinceProgress = event == LevelRunWatcher::Event::None ? sinceProgress + recording.frameTime : 0.0;
  if (event == LevelRunWatcher::Event::Empty) {
    PrintLine(fmt::format("autoplay: level {} is empty: its scene has nothing to play",
                          watcher.EmptyLevel()));
    exitCode = kEmptyLevelExit;
    exitCode = Finish();
    return false;
  }
  std::string restart;
  if (event == LevelRunWatcher::Event::Finished) {
    FinishRun(watcher.Finished());
    restart = watcher.Finished().result;
  } else if (sinceProgress > kLongestRun) {
    sinceProgress = 0.0;
    if (auto summary = watcher.Abandon()) {
      FinishRun(*summary);
      restart = "ended";
    } else {
      PrintLine(fmt::format("autoplay: no level run began in {:.0f} s of play; the session ends",
                            kLongestRun));
      exitCode = kStuckExit;
      exitCode = Finish();
      return false;
    }
  }
  if (restart.empty() || runsDone >= runLimit) return true;
  if (restart == "lost" || restart == "won") {
    // Through the panel's button, as a player would (a replay has these clicks recorded).
    const char* button =
        restart == "lost" ? "UI/Lose Panel/Retry Button" : "UI/Win Panel/Next Button";
    if (auto where = HunterBot::WidgetCentre(button); where && !replaying) bot->Click(*where);
  } else {
    // The level stopped with no panel to go on from: play it again.
    engine.LoadSceneNow(engine.ActiveScene().BuildIndex());
  }
  return true;
}

int BotSession::Finish() {
  if (exitCode == 0 && runsDone < runLimit) {
    if (auto summary = watcher.Abandon()) FinishRun(*summary);
  }
  if (pacer) Log::Info("session: {}", pacer->Summary());
  if (!record.empty()) {
    recording.content = ContentFingerprint(contentDir);
    recording.runs = std::max(runsDone, 1);
    recording.frames = std::max<std::int64_t>(frame, 1);
    if (std::string why; !WriteWholeFile(record, FormatReplay(recording), why)) {
      Log::Error("cannot write the replay {}: {}; nothing was recorded", record, why);
      return 1;
    }
  }
  if (!screenshot.empty()) {
    std::string error;
    if (!runner->Screenshot(screenshot, error)) {
      Log::Error("cannot write the screenshot: {}", error);
      return 1;
    }
  }
  return exitCode;
}

}  // namespace duckrail
