// duckrail: plays the game in a window, or headless for a number of frames, or checks the
// content tree.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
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
      const double value = std::strtod(text.c_str(), nullptr);
      return std::isfinite(value) ? std::string() : "expected a finite number, not " + text;
    },
    "FINITE");

// The game itself; `main` only guards it.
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

int Run(int argc, char** argv) {
  CLI::App cli{"Duckrail: a rail shooter with ducks"};
  RunnerOptions options;
  bool headless = false;
  bool validate = false;
  bool authoring = false;
  int frames = -1;
  double fps = 60.0;
  int level = -1;
  std::uint32_t seed = 0;
  std::string screenshot;
  std::string contentDir;
  double fpsCap = -1.0;
  bool quiet = false;
  cli.add_flag("--headless", headless, "Run without a window");
  cli.add_option("--frames", frames, "Number of frames to run (headless or screenshot)")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--fps", fps, "Frames per second of the fixed headless frame time")
      ->check(kFinite & CLI::Range(1.0, 1000.0));
  auto* seedOption = cli.add_option("--seed", seed, "Seed of the shared random generator");
  cli.add_option("--data-dir", options.dataDir, "Directory of the saves");
  cli.add_option("--content", contentDir, "Content tree (scenes, templates, settings)");
  cli.add_option("--level", level,
                 "Play this level (1-8) as if the save said so; the save changes only when play "
                 "moves on")
      ->check(CLI::Range(1, 8));
  cli.add_option("--screenshot", screenshot, "Render, then write the last frame to this PNG");
  cli.add_flag("--validate", validate, "Check every scene and template, then exit");
  cli.add_flag("--authoring", authoring,
               "Open the tile authoring scene (mouse to lay tiles, keys 1-5, Delete)")
      ->excludes("--level");
  cli.add_option("--fps-cap", fpsCap, "Frames per second in a window (0 = no limit)")
      ->check(kFinite & CLI::Range(0.0, 1000.0));
  bool verbose = false;
  cli.add_flag("--quiet", quiet,
               "Print no log line on the terminal (results, such as the bot's summary lines, the "
               "balance table and validate's faults, still go to stdout)");
  cli.add_flag("--verbose", verbose, "Print every log line on the terminal")->excludes("--quiet");
  std::string soundsDir;
  cli.add_option("--write-sounds", soundsDir,
                 "Write every synthesised sound as a WAV file into this directory, then exit");
  AutoplayCli bot;
  bot.AddTo(cli);
  CLI11_PARSE(cli, argc, argv);
  if (const std::string conflict = bot.ReplayConflict(cli); !conflict.empty()) {
    Log::Error("{}", conflict);
    return 2;
  }

  contentDir = FindContentDir(contentDir).string();
  // A game in a window and the bot's sessions keep their log in a file and the terminal for
  // results, warnings and errors; headless and screenshot runs print every line.
  const bool windowed = !validate && !headless && screenshot.empty() && !bot.Wanted();
  const bool session = !validate && bot.Wanted() && !verbose;
  if (windowed || session) {
    const std::filesystem::path file = RouteLog(true, quiet, ResolveDataDir(options.dataDir),
                                                session ? kSessionLogFile : kGameLogFile, verbose);
    if (session && !quiet && !file.empty()) {
      std::printf("duckrail: the full log is in %s (--verbose prints it here)\n", file.c_str());
      std::fflush(stdout);
    }
  } else {
    RouteLog(false, quiet, {});
  }
  if (validate) return Validate(contentDir);
  if (!soundsDir.empty()) return WriteSounds(soundsDir);

  options.contentDir = contentDir;
  if (*seedOption) options.seed = seed;
  options.offscreen = !screenshot.empty();
  options.window = !headless && !options.offscreen;
  options.openWindowAlongside = true;
  if (options.offscreen && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    // No display: render through EGL into an offscreen surface.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
  }
  if (headless && !screenshot.empty()) {
    Log::Error("--screenshot renders, so it cannot be combined with --headless");
    return 2;
  }
  if (bot.WatchWithoutSession()) {
    Log::Error("--watch checks a bot's session: give it with --autoplay or --replay");
    return 2;
  }
  if (authoring && bot.Wanted()) {
    Log::Error("--authoring opens the authoring scene, so the bot has nothing to play there");
    return 2;
  }
  if (bot.Wanted()) {
    return bot.Run({options, headless, screenshot, frames, fps, fpsCap, level,
                    *seedOption ? std::optional<std::uint32_t>(seed) : std::nullopt, argv[0]});
  }
  // Shared with the frame loop, which in the browser outlives this call.
  const auto shared = std::make_shared<Runner>(options);
  Runner& runner = *shared;
  std::string error;
  if (!runner.Start(error)) {
    Log::Error("cannot start: {}", error);
    return 1;
  }
  Engine& engine = runner.GetEngine();
  int firstScene = level > 0 ? level : 0;
  // The level's number on the display and in the reports, and the next level after a win.
  if (level > 0) runner.GetPrefs().SetSessionInt("LEVEL", level);
  if (authoring) {
    std::vector<std::string> faults;
    const std::vector<std::string> scenes = ReadBuildList(contentDir, faults);
    const auto it = std::find(scenes.begin(), scenes.end(), "Authoring");
    if (it == scenes.end()) {
      Log::Error("the build list of {} has no \"Authoring\" scene", contentDir);
      return 1;
    }
    firstScene = static_cast<int>(it - scenes.begin());
  }
  const bool started = engine.LoadSceneNow(firstScene);
  if (!started) return 1;
  // A level that cannot be built leaves the start-up scene running with nothing in it.
  auto refused = [&] {
    if (engine.LoadFailure().empty()) return false;
    Log::Error("the game cannot go on: {}", engine.LoadFailure());
    return true;
  };

  const float frameTime = static_cast<float>(1.0 / fps);
  if (runner.WindowOpen()) {
    const auto shown = std::make_shared<bool>(false);
    const auto showRefusal = [shared, shown] {
      const std::string& failure = shared->GetEngine().LoadFailure();
      if (!*shown && !failure.empty()) {
        Log::Error("the game cannot go on: {}", failure);
        shared->ShowError(failure);
        *shown = true;
      }
    };
    PlayInWindow(shared, {.frames = frames, .fpsCap = fpsCap, .afterFrame = showRefusal});
    if (*shown || runner.Failed()) return 1;
  } else {
    if (frames < 0) frames = screenshot.empty() ? 600 : 60;
    Log::Info("running {} frames {} at {} frames per second", frames,
              screenshot.empty() ? "headless" : "offscreen", fps);
    runner.StepFrames(frames, frameTime);
    if (runner.Failed()) return 1;
    if (refused()) {
      if (!screenshot.empty()) {
        // The picture shows what a player would see: the error screen.
        runner.ShowError(engine.LoadFailure());
        runner.StepFrames(2, frameTime);
        runner.Screenshot(screenshot, error);
      }
      return 1;
    }
    Log::Info("ran {} frames; scene {} ({}) is running", frames, engine.ActiveScene().BuildIndex(),
              engine.ActiveScene().Name());
  }
  if (!screenshot.empty()) {
    if (!runner.Screenshot(screenshot, error)) {
      Log::Error("cannot write the screenshot: {}", error);
      return 1;
    }
    Log::Info("wrote {}", screenshot);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever escapes (a file system error, memory running out) ends the game with one line and
  // a failure status, never an abort.
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    Log::Error("the game stopped: {}", e.what());
  } catch (...) {
    Log::Error("the game stopped on an unknown error");
  }
  return 1;
}
