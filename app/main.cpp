// duckrail: plays the game in a window, or headless for a number of frames, or checks the
// content tree.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/autoplay_cli.h"
#include "app/content_location.h"
#include "app/log_routing.h"
#include "app/runner.h"
#include "app/window_play.h"
#include "engine/audio/synth.h"
#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/render/register.h"
#include "engine/storage/data_dir.h"
#include "engine/storage/prefs.h"

using namespace duckrail;

namespace {

// Collects material and content faults into one list and prints them all rather than stopping at
// the first. The result is the process exit code: 0 without faults, 1 otherwise.
int Validate(const std::string& contentDir) {
  RegisterAllTypes();
  // Named materials first: scenes and templates refer to them.
  std::vector<std::string> faults = LoadMaterialLibrary(contentDir);
  const std::vector<std::string> contentFaults = ValidateContent(contentDir);
  faults.insert(faults.end(), contentFaults.begin(), contentFaults.end());
  for (const std::string& line : faults) std::printf("%s\n", line.c_str());
  if (faults.empty()) {
    std::printf("content in %s: no faults\n", contentDir.c_str());
    return 0;
  }
  std::printf("content in %s: %zu fault(s)\n", contentDir.c_str(), faults.size());
  return 1;
}

// A number the option can use: finite (CLI11's ranges let NaN through).
const CLI::Validator kFinite(
    [](std::string& text) -> std::string {
      // An empty string means the value is accepted. Text that is no number parses as 0 here and
      // passes, so this check catches just NaN and infinities; it is joined with a range check by
      // `&`, which requires both to hold.
      const double value = std::strtod(text.c_str(), nullptr);
      return std::isfinite(value) ? std::string() : "expected a finite number, not " + text;
    },
    "FINITE");

// Writes each synthesised sound as NAME.wav at the device's usual rate (for listening to them
// and for finding them in a capture of the game's output).
int WriteSounds(const std::filesystem::path& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  for (const std::string& name : SynthSoundNames()) {
    const std::vector<std::uint8_t> wav = WavFile(SynthesizeSound(name, 44100), 44100);
    std::ofstream out(dir / (name + ".wav"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    if (!out) {
      Log::Error("cannot write {}", (dir / (name + ".wav")).string());
      return 1;
    }
  }
  Log::Info("wrote {} sounds to {}", SynthSoundNames().size(), dir.string());
  return 0;
}

/// What the command line asks for.
struct CommandLine {
  std::string dataDir;
  bool headless = false;
  bool validate = false;
  bool authoring = false;
  int frames = -1;
  double fps = 60.0;
  int level = -1;
  std::uint32_t seed = 0;
  const CLI::Option* seedOption = nullptr;
  std::string screenshot;
  std::string contentDir;
  double fpsCap = -1.0;
  bool quiet = false;
  bool verbose = false;
  std::string soundsDir;
  AutoplayCli bot;

  /// The --seed given, if any.
  std::optional<std::uint32_t> Seed() const {
    return *seedOption ? std::optional<std::uint32_t>(seed) : std::nullopt;
  }
};

void AddOptions(CLI::App& cli, CommandLine& line) {
  cli.add_flag("--headless", line.headless, "Run without a window");
  cli.add_option("--frames", line.frames, "Number of frames to run (headless or screenshot)")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--fps", line.fps, "Frames per second of the fixed headless frame time")
      ->check(kFinite & CLI::Range(1.0, 1000.0));
  line.seedOption = cli.add_option("--seed", line.seed, "Seed of the shared random generator");
  cli.add_option("--data-dir", line.dataDir, "Directory of the saves");
  cli.add_option("--content", line.contentDir, "Content tree (scenes, templates, settings)");
  cli.add_option("--level", line.level,
                 "Play this level (1-8) as if the save said so; the save changes only when play "
                 "moves on")
      ->check(CLI::Range(1, 8));
  cli.add_option("--screenshot", line.screenshot, "Render, then write the last frame to this PNG");
  cli.add_flag("--validate", line.validate, "Check every scene and template, then exit");
  cli.add_flag("--authoring", line.authoring,
               "Open the tile authoring scene (mouse to lay tiles, keys 1-5, Delete)")
      ->excludes("--level");
  cli.add_option("--fps-cap", line.fpsCap, "Frames per second in a window (0 = no limit)")
      ->check(kFinite & CLI::Range(0.0, 1000.0));
  cli.add_flag("--quiet", line.quiet,
               "Print no log line on the terminal (results, such as the bot's summary lines, the "
               "balance table and validate's faults, still go to stdout)");
  cli.add_flag("--verbose", line.verbose, "Print every log line on the terminal")
      ->excludes("--quiet");
  cli.add_option("--write-sounds", line.soundsDir,
                 "Write every synthesised sound as a WAV file into this directory, then exit");
  line.bot.AddTo(cli);
}

// A game in a window and the bot's sessions keep their log in a file and the terminal for
// results, warnings and errors; headless and screenshot runs print every line.
void RouteTheLog(const CommandLine& line) {
  const bool windowed =
      !line.validate && !line.headless && line.screenshot.empty() && !line.bot.Wanted();
  const bool session = !line.validate && line.bot.Wanted() && !line.verbose;
  if (!windowed && !session) {
    RouteLog(false, line.quiet, {});
    return;
  }
  const std::filesystem::path file =
      RouteLog(true, line.quiet, ResolveDataDir(line.dataDir),
               session ? kSessionLogFile : kGameLogFile, line.verbose);
  if (session && !line.quiet && !file.empty()) {
    std::printf("duckrail: the full log is in %s (--verbose prints it here)\n", file.c_str());
    std::fflush(stdout);
  }
}

RunnerOptions GameOptions(const CommandLine& line) {
  RunnerOptions options;
  options.dataDir = line.dataDir;
  options.contentDir = line.contentDir;
  options.seed = line.Seed();
  options.offscreen = !line.screenshot.empty();
  options.window = !line.headless && !options.offscreen;
  options.openWindowAlongside = true;
  if (options.offscreen && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    // No display: render through EGL into an offscreen surface.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
  }
  return options;
}

// The one line refusing options that cannot go together; empty when they can.
std::string Refusal(const CommandLine& line) {
  if (line.headless && !line.screenshot.empty()) {
    return "--screenshot renders, so it cannot be combined with --headless";
  }
  if (line.bot.WatchWithoutSession()) {
    return "--watch checks a bot's session: give it with --autoplay or --replay";
  }
  if (std::string refused = line.bot.KeepProgressConflict(); !refused.empty()) return refused;
  if (line.authoring && line.bot.Wanted()) {
    return "--authoring opens the authoring scene, so the bot has nothing to play there";
  }
  return {};
}

// The authoring scene's build index; none (one line said) when the build list has none.
std::optional<int> AuthoringScene(const std::string& contentDir) {
  std::vector<std::string> faults;
  const std::vector<std::string> scenes = ReadBuildList(contentDir, faults);
  const auto it = std::find(scenes.begin(), scenes.end(), "Authoring");
  if (it == scenes.end()) {
    Log::Error("the build list of {} has no \"Authoring\" scene", contentDir);
    return std::nullopt;
  }
  return static_cast<int>(it - scenes.begin());
}

// The asked level (as if the save said so), the authoring scene or the start-up scene.
bool LoadFirstScene(Runner& runner, const CommandLine& line) {
  int firstScene = line.level > 0 ? line.level : 0;
  // The level's number on the display and in the reports, and the next level after a win.
  if (line.level > 0) runner.GetPrefs().SetSessionInt("LEVEL", line.level);
  if (line.authoring) {
    const std::optional<int> authoring = AuthoringScene(line.contentDir);
    if (!authoring) return false;
    firstScene = *authoring;
  }
  return runner.GetEngine().LoadSceneNow(firstScene);
}

// In the window until the player closes it; a level that cannot be built shows its fault on the
// screen. 1 when the game could not go on.
int PlayTheWindow(const std::shared_ptr<Runner>& shared, const CommandLine& line) {
  const auto shown = std::make_shared<bool>(false);
  const auto showRefusal = [shared, shown] {
    const std::string& failure = shared->GetEngine().LoadFailure();
    if (!*shown && !failure.empty()) {
      Log::Error("the game cannot go on: {}", failure);
      shared->ShowError(failure);
      *shown = true;
    }
  };
  PlayInWindow(shared, {.frames = line.frames, .fpsCap = line.fpsCap, .afterFrame = showRefusal});
  return *shown || shared->Failed() ? 1 : 0;
}

// Without a window: the asked frames (600 headless, 60 for a screenshot). 1 when the game could
// not go on; a level that cannot be built leaves the start-up scene running with nothing in it,
// and the screenshot shows what a player would see: the error screen.
int PlayFrames(Runner& runner, const CommandLine& line) {
  const float frameTime = static_cast<float>(1.0 / line.fps);
  const int frames = line.frames >= 0 ? line.frames : line.screenshot.empty() ? 600 : 60;
  Log::Info("running {} frames {} at {} frames per second", frames,
            line.screenshot.empty() ? "headless" : "offscreen", line.fps);
  runner.StepFrames(frames, frameTime);
  if (runner.Failed()) return 1;
  Engine& engine = runner.GetEngine();
  if (!engine.LoadFailure().empty()) {
    Log::Error("the game cannot go on: {}", engine.LoadFailure());
    if (!line.screenshot.empty()) {
      runner.ShowError(engine.LoadFailure());
      runner.StepFrames(2, frameTime);
      std::string error;
      runner.Screenshot(line.screenshot, error);
    }
    return 1;
  }
  Log::Info("ran {} frames; scene {} ({}) is running", frames, engine.ActiveScene().BuildIndex(),
            engine.ActiveScene().Name());
  return 0;
}

int WriteScreenshot(Runner& runner, const std::string& screenshot) {
  if (screenshot.empty()) return 0;
  if (std::string error; !runner.Screenshot(screenshot, error)) {
    Log::Error("cannot write the screenshot: {}", error);
    return 1;
  }
  Log::Info("wrote {}", screenshot);
  return 0;
}

// The game itself, for a player.
int PlayGame(const CommandLine& line, const RunnerOptions& options) {
  // Shared with the frame loop, which in the browser outlives this call.
  const auto shared = std::make_shared<Runner>(options);
  Runner& runner = *shared;
  if (std::string error; !runner.Start(error)) {
    Log::Error("cannot start: {}", error);
    return 1;
  }
  if (!LoadFirstScene(runner, line)) return 1;
  const int played = runner.WindowOpen() ? PlayTheWindow(shared, line) : PlayFrames(runner, line);
  return played != 0 ? played : WriteScreenshot(runner, line.screenshot);
}

// The whole run; `main` only guards it.
int Run(int argc, char** argv) {
  CLI::App cli{"Duckrail: a rail shooter with ducks"};
  CommandLine line;
  AddOptions(cli, line);
  CLI11_PARSE(cli, argc, argv);
  if (const std::string conflict = line.bot.ReplayConflict(cli); !conflict.empty()) {
    Log::Error("{}", conflict);
    return 2;
  }
  line.contentDir = FindContentDir(line.contentDir).string();
  RouteTheLog(line);
  if (line.validate) return Validate(line.contentDir);
  if (!line.soundsDir.empty()) return WriteSounds(line.soundsDir);
  const RunnerOptions options = GameOptions(line);
  if (const std::string refusal = Refusal(line); !refusal.empty()) {
    Log::Error("{}", refusal);
    return 2;
  }
  if (line.bot.Wanted()) {
    return line.bot.Run({options, line.headless, line.screenshot, line.frames, line.fps,
                         line.fpsCap, line.level, line.Seed(), argv[0]});
  }
  return PlayGame(line, options);
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever escapes (a file system error, memory running out) ends the game with one line and
  // a failure status, never an abort.
  try {
    // Run's result becomes the exit status unchanged, including the bot's 3 for an empty level,
    // which the balance report reads from its workers.
    return Run(argc, argv);
  } catch (const std::exception& e) {
    Log::Error("the game stopped: {}", e.what());
  } catch (...) {
    Log::Error("the game stopped on an unknown error");
  }
  return 1;
}
