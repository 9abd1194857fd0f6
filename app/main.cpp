// duckrail: plays the game in a window, or headless for a number of frames, or checks the
// content tree.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/autoplay_cli.h"
#include "app/runner.h"
#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/render/register.h"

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
int Run(int argc, char** argv) {
  CLI::App cli{"Duckrail: a rail shooter with ducks"};
  RunnerOptions options;
  bool headless = false;
  bool validate = false;
  int frames = -1;
  double fps = 60.0;
  int level = -1;
  std::uint32_t seed = 0;
  std::string screenshot;
  std::string contentDir = "content";
  cli.add_flag("--headless", headless, "Run without a window");
  cli.add_option("--frames", frames, "Number of frames to run (headless or screenshot)")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--fps", fps, "Frames per second of the fixed headless frame time")
      ->check(kFinite & CLI::Range(1.0, 1000.0));
  auto* seedOption = cli.add_option("--seed", seed, "Seed of the shared random generator");
  cli.add_option("--data-dir", options.dataDir, "Directory of the saves");
  cli.add_option("--content", contentDir, "Content tree (scenes, templates, settings)");
  cli.add_option("--level", level, "Start at this level's scene (1-8) without changing the save")
      ->check(CLI::Range(1, 8));
  cli.add_option("--screenshot", screenshot, "Render, then write the last frame to this PNG");
  cli.add_flag("--validate", validate, "Check every scene and template, then exit");
  AutoplayCli bot;
  bot.AddTo(cli);
  CLI11_PARSE(cli, argc, argv);

  if (validate) return Validate(contentDir);

  options.contentDir = contentDir;
  if (*seedOption) options.seed = seed;
  options.offscreen = !screenshot.empty();
  options.window = !headless && !options.offscreen;
  if (options.offscreen && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    // No display: render through EGL into an offscreen surface.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
  }
  if (headless && !screenshot.empty()) {
    Log::Error("--screenshot renders, so it cannot be combined with --headless");
    return 2;
  }
  if (bot.Wanted()) {
    return bot.Run({options, headless, screenshot, frames, fps, level,
                    *seedOption ? std::optional<std::uint32_t>(seed) : std::nullopt, argv[0]});
  }
  Runner runner(options);
  std::string error;
  if (!runner.Start(error)) {
    Log::Error("cannot start: {}", error);
    return 1;
  }
  Engine& engine = runner.GetEngine();
  const bool started = level > 0 ? engine.LoadSceneNow(level) : engine.LoadSceneNow(0);
  if (!started) return 1;
  // A level that cannot be built leaves the start-up scene running with nothing in it.
  auto refused = [&] {
    if (engine.LoadFailure().empty()) return false;
    Log::Error("the game cannot go on: {}", engine.LoadFailure());
    return true;
  };

  const float frameTime = static_cast<float>(1.0 / fps);
  if (runner.WindowOpen()) {
    // Real frame times; vsync paces the loop.
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    int frame = 0;
    bool shown = false;
    while (runner.WindowOpen() && (frames < 0 || frame < frames)) {
      const auto now = Clock::now();
      runner.Step(std::chrono::duration<float>(now - last).count());
      last = now;
      ++frame;
      if (!shown && refused()) {
        runner.ShowError(engine.LoadFailure());
        shown = true;
      }
    }
    if (shown) return 1;
  } else {
    if (frames < 0) frames = screenshot.empty() ? 600 : 60;
    Log::Info("running {} frames {} at {} frames per second", frames,
              screenshot.empty() ? "headless" : "offscreen", fps);
    runner.StepFrames(frames, frameTime);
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
