#include "app/autoplay_cli.h"

#include <CLI/CLI.hpp>
#include "engine/media/sdl_library.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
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

/// The saved integers a session starts from: the stored save's, and a level asked for, played as
/// that level (its number on the display and in the reports, and the next level after it).
std::map<std::string, int> StartingSave(const PlaySettings& settings) {
  std::map<std::string, int> save;
  std::unique_ptr<Prefs> stored = Prefs::OpenInDataDir(ResolveDataDir(settings.runner.dataDir));
  for (const char* key : kSavedKeys) {
    if (stored->HasKey(key)) save[key] = stored->GetInt(key, 0);
  }
  if (settings.level > 0) save["LEVEL"] = settings.level;
  return save;
}

/// How the session starts: as `playback` did, or as asked. A session in a store of its own
/// starts from the player's save (`StartingSave`); one against the player's store needs no copy.
Replay SessionStart(const PlaySettings& settings, const Replay* playback, bool playersStore) {
  Replay start;
  start.gameVersion = GameVersion();
  if (playback) {
    start.seed = playback->seed;
    start.frameTime = playback->frameTime;
    start.startScene = playback->startScene;
    start.save = playback->save;
    return start;
  }
  start.seed = settings.seed.value_or(1);
  start.frameTime = static_cast<float>(1.0 / std::max(settings.fps, 1.0));
  start.startScene = std::max(settings.level, 0);
  if (!playersStore) start.save = StartingSave(settings);
  return start;
}

/// The frames the session may run: those asked, and no more than a replay's.
std::int64_t FrameLimit(const PlaySettings& settings, const Replay* playback) {
  const std::int64_t asked =
      settings.frames >= 0 ? settings.frames : std::numeric_limits<std::int64_t>::max();
  return playback ? std::min(playback->frames, asked) : asked;
}

/// One bot session, run frame by frame by the frame loop, which owns it.
struct BotSession {
  using Clock = std::chrono::steady_clock;

  /// Starts the game with `options` on the session's first scene, from its save; false (one
  /// line said) when it cannot start. `level`: the level asked for, when the session plays
  /// against the player's store.
  bool StartGame(RunnerOptions options, int level);
  /// In a window with --fps-cap (`fpsCap` >= 0): the frames paced as in a player's game.
  void PaceTheWindow(double fpsCap);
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
  void PutSaveInPlace(int level);
  // The bot's move, the game's frame, and the wait that paces a window to real time.
  void StepOneFrame();
  // A level that cannot be built and a broken rule of the watchdog end the session: false.
  bool StopOnLoadFailure();
  bool StopOnWatchFault(const WatchFault& fault);
  // The level run after the frame: one that finished goes on to the next; false when the
  // session ends (an empty level, or stuck).
  bool FollowTheRun();
  // No run began or ended for too long: the run going is ended and the session goes on (true),
  // or with none going the session ends (false).
  bool StopStuck();
  void FinishRun(const RunSummary& summary);
  // After a run ends with `result`, while runs are left: on through its panel, as a player
  // would, or the level again.
  void GoOnAfter(const std::string& result);
  // Ends the session with `code` after the last frame's work (Finish): false.
  bool EndWith(int code);
  // After the last frame: the run still going, the recording and the screenshot.
  int Finish();
  bool WriteRecording();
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
  cli.add_flag("--keep-progress", keepProgress_,
               "The bot plays against the player's own save, as a player would: its wins move "
               "the player's level and gems on (without it a bot's session never writes the "
               "save); not with --replay or --record");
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
  for (const char* name :
       {"--level", "--bot", "--seed", "--fps", "--runs", "--taps", "--keep-progress"}) {
    const CLI::Option* option = cli.get_option_no_throw(name);
    if (option != nullptr && option->count() > 0)
      given += std::string(given.empty() ? "" : ", ") + name;
  }
  if (given.empty()) return {};
  return "--replay plays the session as it was recorded, so it takes no " + given +
         " (only --frames, to end it early)";
}

std::string AutoplayCli::KeepProgressConflict() const {
  if (!keepProgress_) return {};
  if (!autoplay_ || balance_) {
    return "--keep-progress keeps the progress of a bot's session: give it with --autoplay";
  }
  if (!record_.empty()) {
    return "--keep-progress plays against the player's whole save, which a recording does not "
           "carry, so it cannot be combined with --record";
  }
  return {};
}

int AutoplayCli::Run(const PlaySettings& settings) const {
  if (balance_) return Balance(settings);
  return Autoplay(settings);
}

int AutoplayCli::Autoplay(const PlaySettings& settings) const {
  FollowBalanceParent();
  // Everything the frames use belongs to the session, which the frame loop owns: in the browser
  // the loop outlives this call.
  const auto session = std::make_shared<BotSession>();
  BotSession& ses = *session;
  ses.replaying = !replay_.empty();
  ses.contentDir = settings.runner.contentDir.string();
  if (std::string error;
      ses.replaying && !ReadReplayFile(replay_, ses.playback, ses.contentDir, error)) {
    Log::Error("replay {}: {}; it cannot be played back", replay_, error);
    return 2;
  }
  const Replay* playback = ses.replaying ? &ses.playback : nullptr;
  ses.recording = SessionStart(settings, playback, keepProgress_);
  ses.window = !settings.headless && settings.screenshot.empty();
  ses.runLimit = RunLimit(ses.window, playback);
  ses.frameLimit = FrameLimit(settings, playback);
  ses.record = record_;
  ses.screenshot = settings.screenshot;
  if (!ses.StartGame(SessionOptions(settings, ses.recording.seed, ses.window), settings.level)) {
    return 1;
  }
  ses.bot.emplace(ses.input->Script(), SessionBot(ses.recording));
  ses.PaceTheWindow(settings.fpsCap);
  if (watch_) ses.watchdog.emplace(std::set<std::string>(watchSkip_.begin(), watchSkip_.end()));
  ses.started = BotSession::Clock::now();
  RunFrameLoop([session] { return session->Frame(); });
  return session->exitCode;
}

int AutoplayCli::RunLimit(bool window, const Replay* playback) const {
  if (playback) return playback->runs;
  if (runs_ > 0) return runs_;
  return window ? std::numeric_limits<int>::max() : 1;
}

RunnerOptions AutoplayCli::SessionOptions(const PlaySettings& settings, std::uint32_t seed,
                                          bool window) const {
  RunnerOptions options = settings.runner;
  // A bot's wins and losses are not the player's progress: its saves stay in memory, unless
  // --keep-progress plays it against the player's store. Nor are its events the player's: in
  // memory, or in a file of the session's own where --data-dir names a directory.
  options.inMemoryPrefs = !keepProgress_;
  options.inMemoryAnalytics = settings.runner.dataDir.empty();
  options.analyticsFile = kSessionAnalyticsFile;
  options.seed = seed;
  options.window = window;
  options.offscreen = !settings.screenshot.empty();
  // The watchdog's clipping rule reads the mixer's meters: the sound is mixed without a device.
  const bool clippingWatched =
      watch_ && std::find(watchSkip_.begin(), watchSkip_.end(), "clipping") == watchSkip_.end();
  options.mixSound = options.mixSound || clippingWatched;
  return options;
}

BotOptions AutoplayCli::SessionBot(const Replay& recording) const {
  BotOptions options;
  options.kind = ParseBotKind(bot_).value_or(BotKind::Perfect);
  options.seed = recording.seed;
  options.frameTime = recording.frameTime;
  if (taps_ >= 0) options.taps = taps_;
  options.buy = buy_;
  options.mapLevel = fromMap_;
  return options;
}

bool BotSession::StartGame(RunnerOptions options, int level) {
  options.inputSource = [this]() -> std::unique_ptr<InputSource> {
    auto source = std::make_unique<SessionInput>(window, replaying ? &playback : nullptr,
                                                 record.empty() ? nullptr : &recording.events);
    input = source.get();
    return source;
  };
  runner = std::make_unique<Runner>(options);
  if (std::string error; !runner->Start(error)) {
    Log::Error("cannot start: {}", error);
    return false;
  }
  PutSaveInPlace(level);
  Engine& engine = runner->GetEngine();
  if (!engine.LoadSceneNow(recording.startScene) || !engine.LoadFailure().empty()) {
    Log::Error("the game cannot go on: {}", engine.LoadFailure());
    return false;
  }
  return true;
}

void BotSession::PaceTheWindow(double fpsCap) {
  // An explicit --fps-cap paces a window's frames as in a player's game; else vsync and the
  // fixed frame time's rate of real time.
  RenderModule* renderer = runner->GetEngine().GetModule<RenderModule>();
  if (!window || renderer == nullptr || fpsCap < 0.0) return;
  pacer.emplace(CappedPacing(*renderer, fpsCap));
  pacer->EndFrame();
}

void BotSession::PutSaveInPlace(int level) {
  Prefs& prefs = runner->GetPrefs();
  if (!runner->Options().inMemoryPrefs) {
    // The player's own store, as it is; a level asked for is this session's alone, as in a
    // player's game.
    if (level > 0) prefs.SetSessionInt("LEVEL", level);
    return;
  }
  for (const auto& [key, value] : recording.save) prefs.SetInt(key, value);
}

bool BotSession::Frame() {
  if (frame >= frameLimit || runsDone >= runLimit || runner->GetEngine().QuitRequested()) {
    return EndWith(0);
  }
  StepOneFrame();
  if (!runner->GetEngine().LoadFailure().empty()) return StopOnLoadFailure();
  if (watchdog) {
    if (const std::optional<WatchFault> fault = watchdog->AfterFrame(frame)) {
      return StopOnWatchFault(*fault);
    }
  }
  return FollowTheRun();
}

void BotSession::StepOneFrame() {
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
}

bool BotSession::StopOnLoadFailure() {
  // A level that cannot be built: nothing more can be played.
  if (auto summary = watcher.Abandon()) FinishRun(*summary);
  Log::Error("the game cannot go on: {}", runner->GetEngine().LoadFailure());
  exitCode = 1;
  return false;
}

bool BotSession::StopOnWatchFault(const WatchFault& fault) {
  if (auto summary = watcher.Abandon()) FinishRun(*summary);
  PrintLine(FormatWatchFault(fault));
  return EndWith(kWatchFaultExit);
}

bool BotSession::FollowTheRun() {
  const LevelRunWatcher::Event event = watcher.AfterFrame();
  sinceProgress = event == LevelRunWatcher::Event::None ? sinceProgress + recording.frameTime : 0.0;
  if (event == LevelRunWatcher::Event::Empty) {
    PrintLine(fmt::format("autoplay: level {} is empty: its scene has nothing to play",
                          watcher.EmptyLevel()));
    return EndWith(kEmptyLevelExit);
  }
  if (event == LevelRunWatcher::Event::Finished) {
    FinishRun(watcher.Finished());
    GoOnAfter(watcher.Finished().result);
  } else if (sinceProgress > kLongestRun) {
    return StopStuck();
  }
  return true;
}

bool BotSession::StopStuck() {
  sinceProgress = 0.0;
  if (auto summary = watcher.Abandon()) {
    // A run still going is ended, and the session goes on.
    FinishRun(*summary);
    GoOnAfter("ended");
    return true;
  }
  PrintLine(fmt::format("autoplay: no level run began in {:.0f} s of play; the session ends",
                        kLongestRun));
  return EndWith(kStuckExit);
}

void BotSession::FinishRun(const RunSummary& summary) {
  PrintLine(FormatSummary(summary));
  ++runsDone;
}

void BotSession::GoOnAfter(const std::string& result) {
  if (result.empty() || runsDone >= runLimit) return;
  Engine& engine = runner->GetEngine();
  if (result == "lost" || result == "won") {
    // Through the panel's button, as a player would (a replay has these clicks recorded).
    const char* button =
        result == "lost" ? "UI/Lose Panel/Retry Button" : "UI/Win Panel/Next Button";
    if (auto where = HunterBot::WidgetCentre(button); where && !replaying) bot->Click(*where);
  } else {
    // The level stopped with no panel to go on from: play it again.
    engine.LoadSceneNow(engine.ActiveScene().BuildIndex());
  }
}

bool BotSession::EndWith(int code) {
  exitCode = code;
  exitCode = Finish();
  return false;
}

int BotSession::Finish() {
  if (exitCode == 0 && runsDone < runLimit) {
    if (auto summary = watcher.Abandon()) FinishRun(*summary);
  }
  if (pacer) Log::Info("session: {}", pacer->Summary());
  if (!record.empty() && !WriteRecording()) return 1;
  if (!screenshot.empty()) {
    std::string error;
    if (!runner->Screenshot(screenshot, error)) {
      Log::Error("cannot write the screenshot: {}", error);
      return 1;
    }
  }
  return exitCode;
}

bool BotSession::WriteRecording() {
  recording.content = ContentFingerprint(contentDir);
  recording.runs = std::max(runsDone, 1);
  recording.frames = std::max<std::int64_t>(frame, 1);
  if (std::string why; !WriteWholeFile(record, FormatReplay(recording), why)) {
    Log::Error("cannot write the replay {}: {}; nothing was recorded", record, why);
    return false;
  }
  return true;
}

}  // namespace duckrail
