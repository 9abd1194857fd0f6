// The executable as a player or a script starts it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/frame_pacer.h"
#include "engine/audio/synth.h"
#include "engine/platform/analytics.h"
#include "engine/storage/prefs.h"
#include "tests/support/scene_fixture.h"

namespace duckrail {
namespace {

struct Outcome {
  int exitCode = -1;
  std::string output;
};

/// Runs the game binary with `args` (no shell-special characters in them, nor in `cwd`, the
/// working directory when given) and collects stdout.
Outcome RunGame(const std::string& args, const std::string& cwd = {}) {
  Outcome out;
  const std::string command =
      (cwd.empty() ? "" : "cd " + cwd + " && ") + std::string(DUCKRAIL_EXE) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) out.output += buffer.data();
  const int status = pclose(pipe);
  out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(App, HeadlessRunOnAnEmptyDataDirStartsLevelOne) {
  TempDir dir;
  const Outcome run = RunGame("--headless --frames 3 --data-dir " + dir.Path().string());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(HasLine(run.output, "1")) << run.output;
  EXPECT_NE(run.output.find("scene 1"), std::string::npos) << run.output;
  auto prefs = Prefs::Open(dir.Path() / Prefs::kFileName, nullptr);
  ASSERT_NE(prefs, nullptr);
  EXPECT_EQ(prefs->GetInt("LEVEL", -1), 1);
}

TEST(App, HeadlessRunResumesTheStoredLevel) {
  TempDir dir;
  {
    auto prefs = Prefs::Open(dir.Path() / Prefs::kFileName, nullptr);
    ASSERT_NE(prefs, nullptr);
    prefs->SetInt("LEVEL", 5);
  }
  const Outcome run =
      RunGame("--headless --frames 3 --fps 30 --seed 7 --data-dir " + dir.Path().string());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(HasLine(run.output, "5")) << run.output;
  EXPECT_NE(run.output.find("scene 5"), std::string::npos) << run.output;
}

TEST(App, ValidateReportsEachFaultAndFailsOnlyWhenThereIsOne) {
  const Outcome good = RunGame("--validate");
  EXPECT_EQ(good.exitCode, 0) << good.output;

  TempDir dir;
  std::filesystem::create_directories(dir.Path() / "scenes");
  std::filesystem::create_directories(dir.Path() / "templates");
  std::ofstream(dir.Path() / "scenes" / "build.json") << R"({"scenes": ["Startup"]})";
  std::ofstream(dir.Path() / "scenes" / "Startup.json")
      << R"({"objects": [{"name": "a", "components": {"NoSuchType": {}}}]})";
  std::ofstream(dir.Path() / "templates" / "Broken.json") << "{ not json";
  const Outcome bad = RunGame("--validate --content " + dir.Path().string());
  EXPECT_NE(bad.exitCode, 0) << bad.output;
  EXPECT_NE(bad.output.find("Startup.json"), std::string::npos) << bad.output;
  EXPECT_NE(bad.output.find("Broken.json"), std::string::npos) << bad.output;
}

TEST(App, DamagedSaveIsMovedAsideAndTheGameStillStarts) {
  TempDir dir;
  std::ofstream(dir.Path() / Prefs::kFileName) << "this is not a database, just bytes";
  const Outcome run = RunGame("--headless --frames 3 --data-dir " + dir.Path().string());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(HasLine(run.output, "1")) << run.output;
  int movedAside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    if (entry.path().filename().string().find("damaged") != std::string::npos) ++movedAside;
  }
  EXPECT_EQ(movedAside, 1);
}

TEST(App, QuietPrintsNoLogLineAndHeadlessPrintsEveryLine) {
  TempDir dir;
  const std::string args = "--headless --frames 3 --data-dir " + dir.Path().string();
  const Outcome loud = RunGame(args);
  EXPECT_EQ(loud.exitCode, 0);
  EXPECT_NE(loud.output.find("running 3 frames headless"), std::string::npos) << loud.output;
  const Outcome quiet = RunGame(args + " --quiet");
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.output, "");
  // Only a game in a window keeps a log file.
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "duckrail.log"));
}

TEST(App, ABotSessionShowsItsResultsAndWhereItsLogWentQuietOnlyTheResults) {
  TempDir dir;
  const std::string data = dir.Path().string();
  const std::string args = "--autoplay --headless --frames 120 --data-dir " + data;
  const std::string log = (dir.Path() / "autoplay.log").string();
  const std::string summaryStart = "autoplay: level=1 result=ended ";
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      out.push_back(text.substr(at, end - at));
    }
    return out;
  };

  const Outcome run = RunGame(args);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<std::string> shown = lines(run.output);
  ASSERT_EQ(shown.size(), 2u) << run.output;
  EXPECT_EQ(shown[0], "duckrail: the full log is in " + log + " (--verbose prints it here)");
  EXPECT_EQ(shown[1].rfind(summaryStart, 0), 0u) << shown[1];
  std::ifstream file(log);
  const std::string kept((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(kept.find("analytics: progression Start"), std::string::npos) << kept;

  // --quiet: the results alone. --verbose: every line here, and no file.
  const Outcome quiet = RunGame(args + " --quiet");
  ASSERT_EQ(lines(quiet.output).size(), 1u) << quiet.output;
  EXPECT_EQ(quiet.output.rfind(summaryStart, 0), 0u) << quiet.output;
  EXPECT_EQ(RunGame("--validate --quiet").output.find("content in "), 0u);
  std::filesystem::remove(log);
  const Outcome verbose = RunGame(args + " --verbose");
  EXPECT_NE(verbose.output.find("analytics: progression Start"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(log));
}

TEST(App, StartedFromAnotherFolderItFindsItsContent) {
  TempDir dir;
  const Outcome run =
      RunGame("--headless --frames 3 --data-dir " + dir.Path().string(), dir.Path().string());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("scene 1"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace duckrail

namespace duckrail {
namespace {

// Odd arguments are refused with a message and a usage exit code; nothing aborts.
TEST(App, OddArgumentsAreRefusedNeverAborted) {
  TempDir dir;
  const std::string data = " --data-dir " + dir.Path().string();
  const std::string longPath(5000, 'a');
  struct Case {
    std::string args;
    std::string fragment;
  };
  const std::vector<Case> cases = {
      {"--headless --fps nan", "expected a finite number"},
      {"--headless --fps inf", "expected a finite number"},
      {"--headless --fps -nan", "expected a finite number"},
      {"--headless --frames 1.5", "--frames"},
      {"--headless --level 2.5", "--level"},
      {"--headless --seed -1", "--seed"},
      {"--headless --content " + longPath, "error: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.substr(0, 60));
    const Outcome run = RunGame(c.args + data);
    EXPECT_GT(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(c.fragment), std::string::npos) << run.output.substr(0, 300);
  }
}

// A level the game refuses to build is a failure, not an empty scene that exits 0.
TEST(App, ALevelThatCannotBeBuiltFailsTheRun) {
  TempDir dir;
  const std::filesystem::path content = dir.Path() / "content";
  std::filesystem::copy("content", content, std::filesystem::copy_options::recursive);
  std::ofstream(content / "scenes" / "Level 1.json") << R"({"objects": [{"positon": [0, 0, 0]}]})";
  const Outcome run = RunGame("--headless --frames 5 --content " + content.string() +
                              " --data-dir " + dir.Path().string());
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("the game cannot go on: cannot load scene 1:"), std::string::npos)
      << run.output;
}

// A screenshot that cannot be written whole (a full disk) is a failure, never "wrote".
TEST(App, WriteSoundsWritesEverySoundAsAWaveFileOrSaysWhyNot) {
  TempDir dir;
  const Outcome run = RunGame("--write-sounds " + (dir.Path() / "sounds").string());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "sounds")) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "RIFF") << entry.path();
    EXPECT_GT(entry.file_size(), 1000u) << entry.path();
    ++files;
  }
  EXPECT_EQ(files, SynthSoundNames().size());
  const Outcome refused = RunGame("--write-sounds /dev/null/sounds");
  EXPECT_EQ(refused.exitCode, 1) << refused.output;
  EXPECT_NE(refused.output.find("cannot write /dev/null/sounds/"), std::string::npos)
      << refused.output;
}

TEST(App, AScreenshotToAFullDiskFails) {
  TempDir dir;
  const Outcome run =
      RunGame("--screenshot /dev/full --frames 2 --data-dir " + dir.Path().string());
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("could not write /dev/full"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("wrote /dev/full"), std::string::npos) << run.output;
}

// The window opens while the game loads, so it is known only after the first frames that it
// cannot open: that run still fails with the start-up line, in a window as with a screenshot.
TEST(App, AWindowThatCannotOpenFailsTheRun) {
  TempDir dir;
  const std::string data = " --data-dir " + dir.Path().string();
  const std::string shot = (dir.Path() / "shot.png").string();
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  for (const std::string& args :
       {"--frames 5" + data, "--screenshot " + shot + " --frames 5" + data}) {
    SCOPED_TRACE(args);
    const Outcome run = RunGame(args);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("cannot start: no window could be opened"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("wrote"), std::string::npos) << run.output;
  }
  unsetenv("SDL_VIDEODRIVER");
}

// A game in a window ends the same clean way (its closing lines in the log, exit 0) on an
// interrupt, a termination, a hang-up and a quit from the keyboard.
TEST(App, AWindowRunEndsWithItsClosingLinesOnEachEndingSignal) {
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir dir;
    const pid_t pid = fork();
    if (pid == 0) {
      // SDL's own offscreen driver stands in for a display.
      unsetenv("DISPLAY");
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      // A sanitized build keeps its leak check off here: the GL driver leaves what it cannot free.
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      const std::string data = dir.Path().string();
      execl(DUCKRAIL_EXE, DUCKRAIL_EXE, "--data-dir", data.c_str(), "--quiet",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    const std::filesystem::path log = dir.Path() / "duckrail.log";
    auto logText = [&] {
      std::ifstream in(log);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Until its frames run (the first frame shown), at most 30 s.
    for (int i = 0; i < 300 && logText().find("first frame of") == std::string::npos; ++i) {
      usleep(100'000);
    }
    kill(pid, signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(logText().find("\nsession: level 1, shots fired 0"), std::string::npos) << logText();
  }
}

// The build list must hold the start-up scene and a level, each a file of scenes/.
TEST(App, ValidateRefusesBuildListsTheGameCannotPlay) {
  TempDir dir;
  const std::filesystem::path content = dir.Path() / "content";
  std::filesystem::copy("content", content, std::filesystem::copy_options::recursive);
  const std::pair<std::string, std::string> cases[] = {
      {R"({"scenes": []})", "the game needs the start-up scene and at least one level"},
      {R"({"scenes": ["Startup"]})", "the game needs the start-up scene and at least one level"},
      {R"({"scenes": ["Startup", "../../etc/passwd"]})", "is not a scene name"},
      {R"({"scenes": ["Startup", ".hidden"]})", "is not a scene name"},
  };
  for (const auto& [list, fragment] : cases) {
    SCOPED_TRACE(list);
    std::ofstream(content / "scenes" / "build.json") << list;
    const Outcome run = RunGame("--validate --content " + content.string());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find(fragment), std::string::npos) << run.output;
  }
}

// The libraries a run opened, as the dynamic loader reports them. A sanitized build keeps its
// leak check off in the child: Mesa's driver leaves what it cannot free.
std::string LoadedLibraries(const std::string& args) {
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string kept = sanitizer ? sanitizer : "";
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  setenv("LD_DEBUG", "files", 1);
  const Outcome run = RunGame(args);
  unsetenv("LD_DEBUG");
  if (sanitizer) {
    setenv("ASAN_OPTIONS", kept.c_str(), 1);
  } else {
    unsetenv("ASAN_OPTIONS");
  }
  EXPECT_EQ(run.exitCode, 0) << run.output;
  return run.output;
}

TEST(App, OnlyARunThatDrawsOpensTheMediaLibraries) {
  TempDir dir;
  const std::string data = " --data-dir " + dir.Path().string();
  const std::string shot = (dir.Path() / "shot.png").string();
  struct Case {
    std::string args;
    bool draws;
  };
  const Case cases[] = {
      {"--headless --frames 3" + data, false},
      {"--validate", false},
      {"--autoplay --headless --frames 30" + data, false},
      {"--screenshot " + shot + " --frames 2" + data, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string libraries = LoadedLibraries(c.args);
    // A drawing run opens the window library and the fonts; nothing else needs them, nor the
    // sound libraries.
    for (const char* library : {"libSDL2-2.0.so", "libSDL2_ttf", "libfreetype", "libX11"}) {
      EXPECT_EQ(libraries.find(library) != std::string::npos, c.draws) << library;
    }
    for (const char* library : {"libSDL2_mixer", "libfluidsynth"}) {
      EXPECT_EQ(libraries.find(library), std::string::npos) << library;
    }
  }
}

TEST(App, TheLimiterStartsOnlyWhenPresentsComeWellInsideTheRefreshPeriod) {
  struct Case {
    const char* label;
    std::vector<float> intervals;
    int refresh;
    double cap;
  };
  const auto same = [](float interval) { return std::vector<float>(8, interval); };
  // Light frames on a free-running display, three of them slowed by their first draws.
  std::vector<float> firstDraws = same(0.002f);
  firstDraws[0] = firstDraws[1] = firstDraws[2] = 0.1f;
  const Case cases[] = {
      {"vsync at 60 Hz", same(1.0f / 60), 60, 0.0},
      {"vsync at half the rate", same(1.0f / 30), 60, 0.0},
      {"vsync at 144 Hz", same(1.0f / 144), 144, 0.0},
      {"frames slower than the display", same(0.067f), 60, 0.0},
      {"no vsync", same(0.002f), 60, 60.0},
      {"no vsync, 144 Hz display", same(0.002f), 144, 144.0},
      {"no vsync, three slow first draws", firstDraws, 60, 60.0},
      {"just inside three quarters of the period", same(0.0124f), 60, 60.0},
      {"nothing measured", {}, 60, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(CapForSwapIntervals(c.intervals, c.refresh), c.cap);
  }
}

TEST(App, LevelOptionPlaysTheLevelAsIfTheSaveSaidSoAndLeavesTheSave) {
  for (const std::optional<int> stored : {std::optional<int>(), std::optional<int>(6)}) {
    SCOPED_TRACE(stored ? "a save at level 6" : "a fresh save");
    TempDir dir;
    if (stored) Prefs::Open(dir.Path() / Prefs::kFileName, nullptr)->SetInt("LEVEL", *stored);
    const Outcome run =
        RunGame("--headless --level 3 --frames 5 --data-dir " + dir.Path().string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto log = Analytics::Open(dir.Path() / Analytics::kFileName, nullptr);
    ASSERT_NE(log, nullptr);
    const std::vector<AnalyticsEvent> events = log->StoredEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0], AnalyticsEvent(ProgressionEvent{ProgressionStatus::Start, "3", "", -1}));
    auto prefs = Prefs::Open(dir.Path() / Prefs::kFileName, nullptr);
    EXPECT_EQ(prefs->FindInt("LEVEL"), stored);
  }
}

TEST(App, ABotRunOfLevelOneKeepsItsEventsApartFromThePlayers) {
  TempDir dir;
  // Two runs, so that a won level 1 is left through its next-level button.
  const Outcome run = RunGame("--autoplay --headless --runs 2 --data-dir " + dir.Path().string());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The player's own event table is not touched; the session has a file of its own.
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / Analytics::kFileName));
  auto log = Analytics::Open(dir.Path() / "autoplay-analytics.sqlite", nullptr);
  ASSERT_NE(log, nullptr);
  const std::vector<AnalyticsEvent> events = log->StoredEvents();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0], AnalyticsEvent(ProgressionEvent{ProgressionStatus::Start, "1", "", -1}));
  if (run.output.find("result=won") != std::string::npos) {
    // A won level: the boss's tip (a bot session starts with no tip seen), the completion with
    // the final score, then the next-level button.
    ASSERT_GE(events.size(), 4u) << run.output;
    EXPECT_EQ(events[1], AnalyticsEvent(DesignEvent{"Tip", "Boss"}));
    const auto* complete = std::get_if<ProgressionEvent>(&events[2]);
    ASSERT_NE(complete, nullptr);
    EXPECT_EQ(complete->status, ProgressionStatus::Complete);
    EXPECT_EQ(complete->level, "1");
    EXPECT_EQ(complete->subLevel, "1");
    EXPECT_EQ(events[3], AnalyticsEvent(DesignEvent{"Button", "Next"}));
  }
  EXPECT_EQ(RunGame("--authoring --autoplay --headless").exitCode, 2);
}

}  // namespace
}  // namespace duckrail
