// The bot modes of the executable, run as a script would run them: the summary lines, replays
// that reproduce a session exactly, refused replays, and the balance report.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "autoplay/level_run.h"
#include "engine/storage/prefs.h"
#include "tests/support/scene_fixture.h"
#include "tests/support/scratch_mount.h"

// Each test starts the game as a child process, waits for it to end, and judges it by its exit
// code, its printed lines and, in some tests, the files it left behind. RunGame captures the
// output and keeps the lines that ParseSummary accepts, and tests parse those again when they need
// single fields. The fixture gives a test one temporary directory, so the runs inside that test
// share a save or a replay through it and must keep their order. The variable declared here is
// handed to posix_spawn, so the child inherits this process's environment.
extern char** environ;

namespace duckrail {
namespace {

// The exit code stays -1 when the pipe or the spawn fails or when a signal ends the child, so a
// crash cannot pass for any of the codes 0, 1 or 2 expected below.
struct Outcome {
  int exitCode = -1;
  std::string output;
  /// The summary lines, in order.
  std::vector<std::string> summaries;
  // Matches the prefix at the start of a line only, so the same words further along a line do not
  // count; returned lines carry no newline.
  std::vector<std::string> Lines(std::string_view prefix) const {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }
};

/// Runs the game with these arguments (no shell) and collects what it prints.
Outcome RunGame(std::vector<std::string> args) {
  // The program path becomes argv[0] and is also the path posix_spawn runs. The vector was taken
  // by value, so the caller's list is unchanged.
  args.insert(args.begin(), DUCKRAIL_EXE);
  Outcome out;
  int ends[2];
  if (pipe(ends) != 0) return out;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both streams go to one pipe, so error lines and summary lines end up in the same output
  // string.
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, ends[0]);
  // These pointers refer to the strings in args, which must stay unchanged until the spawn has
  // returned. The list has to end with a null pointer.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its own write end before reading; while it stayed open, read would
  // never report the end of the output and the loop would hang.
  close(ends[1]);
  char buffer[4096];
  // The pipe is drained before waiting for the child. Waiting first could deadlock, because a
  // child that fills the pipe blocks until someone reads.
  for (ssize_t n; spawned && (n = read(ends[0], buffer, sizeof buffer)) > 0;) {
    out.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(ends[0]);
  int status = 0;
  if (spawned && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    out.exitCode = WEXITSTATUS(status);
  }
  // The prefix picks the candidates and ParseSummary decides, so a line with a malformed field
  // stays in output but is left out of summaries.
  for (const std::string& line : out.Lines("autoplay: level=")) {
    if (ParseSummary(line)) out.summaries.push_back(line);
  }
  return out;
}

class AutoplayCli : public ::testing::Test {
 protected:
  std::string Dir() const { return dir_.Path().string(); }
  std::string File(const std::string& name) const { return (dir_.Path() / name).string(); }
  TempDir dir_;
};

TEST_F(AutoplayCli, ThePerfectBotWinsTheEightLevelsInOrderAndTheGameGoesOnWithLevelOne) {
  // From a fresh save: each won level's next button loads the next one, level 8's loads level 1.
  // With the watchdog of what the player sees and hears on for every frame.
  const Outcome run =
      RunGame({"--autoplay", "--headless", "--watch", "--runs", "9", "--data-dir", Dir()});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(run.Lines("watch: ").empty()) << run.output;
  ASSERT_EQ(run.summaries.size(), 9u) << run.output;
  long long gem = 0;
  for (std::size_t i = 0; i < run.summaries.size(); ++i) {
    const std::optional<RunSummary> summary = ParseSummary(run.summaries[i]);
    ASSERT_TRUE(summary) << run.summaries[i];
    EXPECT_EQ(summary->level, i < 8 ? static_cast<int>(i) + 1 : 1) << run.summaries[i];
    EXPECT_EQ(summary->result, "won") << run.summaries[i];
    EXPECT_EQ(summary->hunted, summary->total) << run.summaries[i];
    ASSERT_TRUE(summary->post && summary->gem) << run.summaries[i];
    // "GEM" grows by each level's final score: the post reached times the level's score.
    gem += static_cast<long long>(*summary->post) * summary->score;
    EXPECT_EQ(*summary->gem, gem) << run.summaries[i];
  }
}

// The human-like bot on each level with a seed of its own, the watchdog on: whether it wins or
// loses, nothing it meets breaks a rule of what the player sees and hears. The mix's clipping is
// watched in the perfect bot's eight levels (mixing the sound is most of a watched run's cost).
// Each level is played with its own number as the seed.
void ExpectTheHumanBotWatchedOnLevels(int first, int last, const std::string& dataDir) {
  for (int level = first; level <= last; ++level) {
    const std::string seed = std::to_string(level);
    const Outcome run =
        RunGame({"--autoplay", "--headless", "--watch", "--watch-skip", "clipping", "--bot",
                 "human", "--level", std::to_string(level), "--seed", seed, "--data-dir", dataDir});
    EXPECT_EQ(run.exitCode, 0) << "level " << level << "\n" << run.output;
    EXPECT_TRUE(run.Lines("watch: ").empty()) << "level " << level << "\n" << run.output;
    EXPECT_EQ(run.summaries.size(), 1u) << "level " << level << "\n" << run.output;
  }
}

TEST_F(AutoplayCli, TheWatchdogPassesTheHumanBotOnLevelsOneToFour) {
  ExpectTheHumanBotWatchedOnLevels(1, 4, Dir());
}

TEST_F(AutoplayCli, TheWatchdogPassesTheHumanBotOnLevelsFiveToEight) {
  ExpectTheHumanBotWatchedOnLevels(5, 8, Dir());
}

TEST_F(AutoplayCli, ABrokenRuleEndsTheWatchedRunWithOneLineNamingTheFrameAndTheRule) {
  // A hunter whose view pivot is tilted: the view rolls from the first frame.
  const std::filesystem::path content = dir_.Path() / "content";
  std::filesystem::copy("content", content, std::filesystem::copy_options::recursive);
  const std::filesystem::path hunter = content / "templates" / "Hunter.json";
  nlohmann::ordered_json rig = nlohmann::ordered_json::parse(std::ifstream(hunter));
  for (auto& child : rig["children"]) {
    if (child["name"] == "View Pivot") child["rotation"] = {0, 0, 3};
  }
  std::ofstream(hunter, std::ios::trunc) << rig.dump(1);
  const Outcome run = RunGame(
      {"--autoplay", "--headless", "--watch", "--content", content.string(), "--data-dir", Dir()});
  EXPECT_EQ(run.exitCode, 5) << run.output;
  const std::vector<std::string> faults = run.Lines("watch: ");
  ASSERT_EQ(faults.size(), 1u) << run.output;
  EXPECT_TRUE(
      std::regex_match(faults[0], std::regex(R"(watch: frame=[12] rule=roll: .*3\.0 degrees.*)")))
      << faults[0];
  // The run it ended is still summed up, its line as ever.
  ASSERT_EQ(run.summaries.size(), 1u) << run.output;
  EXPECT_NE(run.summaries[0].find("result=ended"), std::string::npos) << run.summaries[0];

  // The same session without the watchdog, or with that rule left out, plays on.
  const Outcome unwatched = RunGame({"--autoplay", "--headless", "--frames", "120", "--content",
                                     content.string(), "--data-dir", Dir()});
  EXPECT_TRUE(unwatched.Lines("watch: ").empty()) << unwatched.output;
  const Outcome skipped =
      RunGame({"--autoplay", "--headless", "--frames", "120", "--watch", "--watch-skip", "roll",
               "--content", content.string(), "--data-dir", Dir()});
  for (const std::string& line : skipped.Lines("watch: ")) {
    EXPECT_EQ(line.find("rule=roll"), std::string::npos) << line;
  }
  // With no session of the bot there is nothing to watch: one line, and the game does not run.
  const Outcome alone = RunGame({"--headless", "--watch", "--frames", "5", "--data-dir", Dir()});
  EXPECT_EQ(alone.exitCode, 2) << alone.output;
  EXPECT_NE(alone.output.find("--watch checks a bot's session"), std::string::npos) << alone.output;
}

TEST_F(AutoplayCli, ThePerfectBotHuntsEveryDuckOfLevelOneAndTheIdleBotLetsThemAllGo) {
  const Outcome perfect = RunGame({"--autoplay", "--headless", "--data-dir", Dir()});
  EXPECT_EQ(perfect.exitCode, 0) << perfect.output;
  ASSERT_EQ(perfect.summaries.size(), 1u) << perfect.output;
  // Every duck and the three bosses hunted, then the throw onto a post: "won".
  EXPECT_EQ(perfect.summaries[0].rfind(
                "autoplay: level=1 result=won hunted=14 total=14 missed=0 hearts=3 score=210 "
                "time=",
                0),
            0u)
      << perfect.summaries[0];
  // With a single run on a new save the total is just one product, so post 3 would give 630. Both
  // optional fields are asserted before they are dereferenced.
  const std::optional<RunSummary> won = ParseSummary(perfect.summaries[0]);
  ASSERT_TRUE(won && won->post && won->gem) << perfect.summaries[0];
  EXPECT_GE(*won->post, 1);
  EXPECT_EQ(*won->gem, *won->post * 210);

  const Outcome idle = RunGame({"--autoplay", "--bot", "idle", "--headless", "--data-dir", Dir()});
  EXPECT_EQ(idle.exitCode, 0) << idle.output;
  ASSERT_EQ(idle.summaries.size(), 1u) << idle.output;
  for (const std::string& line : idle.summaries) {
    // The ducks escape and the first mini boss's bullets take the three hearts.
    EXPECT_EQ(line.rfind("autoplay: level=1 result=lost hunted=0 total=14 missed=11 hearts=0 "
                         "score=0 time=",
                         0),
              0u)
        << line;
  }
  // The bot's sessions never write the player's save.
  auto prefs = Prefs::Open(dir_.Path() / Prefs::kFileName, nullptr);
  ASSERT_NE(prefs, nullptr);
  // Checked after both sessions, so it covers the won one as well as the lost one.
  EXPECT_FALSE(prefs->HasKey("LEVEL"));
}

TEST_F(AutoplayCli, TheBotBuysOnTheStartScreenAndPlaysALevelFromTheMapWithoutTouchingTheSave) {
  {
    auto prefs = Prefs::Open(dir_.Path() / Prefs::kFileName, nullptr);
    ASSERT_NE(prefs, nullptr);
    prefs->SetInt("GEM", 1000);
  }
  const Outcome run = RunGame({"--autoplay", "--verbose", "--headless", "--level", "2",
                               "--from-map", "1", "--buy", "gold_bazooka", "--data-dir", Dir()});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.summaries.size(), 1u) << run.output;
  const std::optional<RunSummary> won = ParseSummary(run.summaries[0]);
  ASSERT_TRUE(won && won->gem) << run.summaries[0];
  EXPECT_EQ(won->level, 1);
  EXPECT_EQ(won->result, "won");
  EXPECT_EQ(won->stars, 3);
  EXPECT_EQ(*won->gem, 1000 - 800 + *won->post * won->score);  // the price went in the session
  EXPECT_NE(run.output.find("shop: bought gold_bazooka for 800 gems; 200 left"), std::string::npos);
  EXPECT_NE(run.output.find("map: play level 1"), std::string::npos);
  auto prefs = Prefs::Open(dir_.Path() / Prefs::kFileName, nullptr);
  ASSERT_NE(prefs, nullptr);
  EXPECT_EQ(prefs->GetInt("GEM"), 1000);
  for (const char* key : {"ITEM_gold_bazooka", "WORN_bazooka", "STARS_1", "BEST_1", "TIP_Boss"}) {
    EXPECT_FALSE(prefs->HasKey(key)) << key;
  }
  EXPECT_EQ(run.Lines("autoplay: level=1 result=won").size(), 1u);
  EXPECT_NE(run.summaries[0].find(" stars=3 hash="), std::string::npos) << run.summaries[0];
}

TEST_F(AutoplayCli, OnLevelTwoTheIdleBotLosesItsHeartsToTheEggsAndRetriesThePerfectOneLosesNone) {
  const Outcome idle = RunGame({"--autoplay", "--bot", "idle", "--level", "2", "--runs", "2",
                                "--headless", "--data-dir", Dir()});
  EXPECT_EQ(idle.exitCode, 0) << idle.output;
  // The second run is there only because the bot pressed the lose panel's retry button.
  ASSERT_EQ(idle.summaries.size(), 2u) << idle.output;
  for (const std::string& line : idle.summaries) {
    const std::optional<RunSummary> run = ParseSummary(line);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->level, 2) << line;
    EXPECT_EQ(run->result, "lost") << line;
    EXPECT_EQ(run->hearts, 0) << line;
    EXPECT_EQ(run->hunted, 0) << line;
    EXPECT_GT(run->missed, 0) << line;  // the swimmers flew off meanwhile
  }

  const Outcome perfect =
      RunGame({"--autoplay", "--level", "2", "--headless", "--data-dir", Dir()});
  EXPECT_EQ(perfect.exitCode, 0) << perfect.output;
  ASSERT_EQ(perfect.summaries.size(), 1u) << perfect.output;
  const std::optional<RunSummary> run = ParseSummary(perfect.summaries[0]);
  ASSERT_TRUE(run);
  // Any result but a loss is accepted here; the strict demands are the full hearts, the full hunt
  // and no misses below.
  EXPECT_NE(run->result, "lost") << perfect.summaries[0];
  EXPECT_EQ(run->hearts, 3) << perfect.summaries[0];  // each distance duck dropped in time
  EXPECT_EQ(run->hunted, run->total) << perfect.summaries[0];
  EXPECT_EQ(run->missed, 0) << perfect.summaries[0];
}

// With --keep-progress the bot's session plays against the player's own save as a player's
// session does: its wins move "LEVEL" and "GEM" on in the data directory's store, while its
// events still go to the session's own file. Without it the same session leaves the save as it
// was. The play is the same either way.
TEST_F(AutoplayCli, WithKeepProgressTheBotsWinsAreThePlayersProgressWithoutItTheSaveStays) {
  const std::filesystem::path kept = dir_.Path() / "kept";
  const std::filesystem::path apart = dir_.Path() / "apart";
  for (const std::filesystem::path& dir : {kept, apart}) {
    std::filesystem::create_directories(dir);
    auto prefs = Prefs::Open(dir / Prefs::kFileName, nullptr);
    ASSERT_NE(prefs, nullptr);
    prefs->SetInt("GEM", 100);
  }
  const Outcome keeping = RunGame(
      {"--autoplay", "--headless", "--runs", "2", "--keep-progress", "--data-dir", kept.string()});
  const Outcome playing =
      RunGame({"--autoplay", "--headless", "--runs", "2", "--data-dir", apart.string()});
  EXPECT_EQ(keeping.exitCode, 0) << keeping.output;
  EXPECT_EQ(playing.exitCode, 0) << playing.output;
  ASSERT_EQ(keeping.summaries.size(), 2u) << keeping.output;
  EXPECT_EQ(keeping.summaries, playing.summaries);
  const std::optional<RunSummary> first = ParseSummary(keeping.summaries[0]);
  const std::optional<RunSummary> second = ParseSummary(keeping.summaries[1]);
  ASSERT_TRUE(first && first->gem && second && second->gem) << keeping.output;
  EXPECT_EQ(first->level, 1);
  EXPECT_EQ(second->level, 2);
  EXPECT_EQ(*first->gem, 100 + *first->post * first->score);

  // The store as the game opens it at its next start.
  auto stored = Prefs::OpenInDataDir(kept);
  // The first win panel's next button moved the level on; the session ends on the second's.
  EXPECT_EQ(stored->GetInt("LEVEL"), 2);
  EXPECT_EQ(stored->GetInt("GEM"), *second->gem);
  EXPECT_EQ(stored->GetInt("STARS_1"), first->stars);
  EXPECT_EQ(stored->GetInt("STARS_2"), second->stars);
  EXPECT_TRUE(std::filesystem::exists(kept / "autoplay-analytics.sqlite"));
  EXPECT_FALSE(std::filesystem::exists(kept / "analytics.sqlite"));

  auto untouched = Prefs::OpenInDataDir(apart);
  EXPECT_EQ(untouched->GetInt("GEM"), 100);
  for (const char* key : {"LEVEL", "STARS_1", "BEST_1"}) {
    EXPECT_FALSE(untouched->HasKey(key)) << key;
  }
}

// --keep-progress needs a bot's session to keep, and a replay carries only part of the save.
TEST_F(AutoplayCli, KeepProgressIsRefusedWithNoSessionToKeepAndWithAReplayOrARecording) {
  const std::string noSession =
      "error: --keep-progress keeps the progress of a bot's session: give it with --autoplay";
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"--headless", "--frames", "5"}, noSession},
      {{"--balance", "--runs", "1", "--out", File("report")}, noSession},
      {{"--autoplay", "--headless", "--record", File("session.replay")},
       "error: --keep-progress plays against the player's whole save, which a recording does not "
       "carry, so it cannot be combined with --record"},
      {{"--replay", "tests/e2e/data/level1.replay", "--headless"},
       "error: --replay plays the session as it was recorded, so it takes no --keep-progress "
       "(only --frames, to end it early)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--keep-progress", "--data-dir", Dir()});
    const Outcome run = RunGame(args);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_TRUE(run.summaries.empty()) << run.output;
    EXPECT_EQ(run.Lines("error:"), std::vector<std::string>{c.line}) << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / Prefs::kFileName));
    EXPECT_FALSE(std::filesystem::exists(File("session.replay")));
  }
}

TEST_F(AutoplayCli, AReplayReproducesTheRecordedSessionLineForLineWithTheSameHashes) {
  const std::string replay = File("session.replay");
  const Outcome recorded = RunGame({"--autoplay", "--bot", "human", "--seed", "3", "--runs", "2",
                                    "--headless", "--record", replay, "--data-dir", Dir()});
  EXPECT_EQ(recorded.exitCode, 0) << recorded.output;
  ASSERT_EQ(recorded.summaries.size(), 2u) << recorded.output;
  // Two runs (the second after the level was loaded again), two different games.
  EXPECT_NE(recorded.summaries[0], recorded.summaries[1]);

  // No bot, seed or run count is passed, so the session has to come from the replay file alone.
  const Outcome replayed = RunGame({"--replay", replay, "--headless", "--data-dir", Dir()});
  EXPECT_EQ(replayed.exitCode, 0) << replayed.output;
  // Whole lines are compared, so a difference in time or hash fails the test just as a different
  // score does.
  EXPECT_EQ(replayed.summaries, recorded.summaries) << replayed.output;
}

TEST_F(AutoplayCli, ADamagedReplayOrOneOfAnotherVersionIsRefusedWithOneLine) {
  const std::string replay = File("good.replay");
  const Outcome recorded = RunGame(
      {"--autoplay", "--headless", "--frames", "200", "--record", replay, "--data-dir", Dir()});
  ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
  std::ifstream in(replay);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The position of this word is used in the replace below, which would throw if it were not
  // found.
  ASSERT_NE(text.find("game "), std::string::npos);

  // The first text loses its last ten bytes, and the second has ten characters overwritten from
  // "game " on. The third needs its explicit length of 10 because it contains null bytes, and its
  // literal is split so that the E is not read as another hex digit of \x7f.
  const struct {
    const char* name;
    std::string text;
  } bad[] = {
      {"cut.replay", text.substr(0, text.size() - 10)},
      {"other-version.replay", std::string(text).replace(text.find("game "), 10, "game 0.0.0")},
      {"binary.replay", std::string("\x7f"
                                    "ELF\x02\x01\x01\0\0\0",
                                    10)},
  };
  for (const auto& b : bad) {
    std::ofstream(File(b.name), std::ios::binary) << b.text;
    const Outcome refused = RunGame({"--replay", File(b.name), "--headless", "--data-dir", Dir()});
    EXPECT_EQ(refused.exitCode, 2) << b.name << refused.output;
    EXPECT_TRUE(refused.summaries.empty()) << b.name;
    // Exactly one such line is required, so a refusal that is silent or reported twice fails.
    const std::vector<std::string> lines = refused.Lines("error: replay ");
    ASSERT_EQ(lines.size(), 1u) << b.name << refused.output;
    EXPECT_NE(lines[0].find("cannot be played back"), std::string::npos) << lines[0];
  }
  const Outcome missing =
      RunGame({"--replay", File("no-such.replay"), "--headless", "--data-dir", Dir()});
  EXPECT_EQ(missing.exitCode, 2) << missing.output;
}

// A recording that cannot be written whole is one line and a failure, and leaves no empty or cut
// file behind: a full disk (a small file system of the test's own, filled up), a device, a folder.
TEST_F(AutoplayCli, ARecordingThatCannotBeWrittenFailsWithOneLine) {
  duckrail::testing::ScratchMount full(128 << 10);
  if (full.Mounted()) full.Fill();
  std::filesystem::create_directory(File("a-folder"));
  const struct {
    std::string target;
    const char* why;
    bool runs;
  } cases[] = {
      {(full.Path() / "session.replay").string(), "the disk is full", full.Mounted()},
      {"/dev/full", "is a device, not a file", true},
      {File("a-folder"), "is a folder, not a file", true},
  };
  if (!full.Mounted()) std::printf("skipped the full disk: %s\n", full.Why().c_str());
  for (const auto& c : cases) {
    if (!c.runs) continue;
    SCOPED_TRACE(c.target);
    const Outcome run = RunGame(
        {"--autoplay", "--headless", "--frames", "30", "--record", c.target, "--data-dir", Dir()});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const std::vector<std::string> lines = run.Lines("error: cannot write the replay ");
    ASSERT_EQ(lines.size(), 1u) << run.output;
    EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
  }
  if (full.Mounted()) {
    full.Free();
    EXPECT_TRUE(std::filesystem::is_empty(full.Path()));  // no partial file left
  }
}

// A replay carries its own level, bot, seed, frame rate, runs and taps: each given beside it is
// refused with one line before anything runs; --frames ends the replay early.
TEST_F(AutoplayCli, AReplayRefusesTheOptionsItCarriesAndTakesFrames) {
  const std::string replay = "tests/e2e/data/level1.replay";
  const std::vector<std::vector<std::string>> refused = {
      {"--level", "3"},
      {"--bot", "idle"},
      {"--seed", "9"},
      {"--fps", "30"},
      {"--runs", "2"},
      {"--taps", "5"},
      {"--seed", "9", "--runs", "3"},
  };
  for (const std::vector<std::string>& extra : refused) {
    SCOPED_TRACE(extra[0]);
    std::vector<std::string> args = {"--replay", replay, "--headless", "--data-dir", Dir()};
    args.insert(args.end(), extra.begin(), extra.end());
    const Outcome run = RunGame(args);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_TRUE(run.summaries.empty());
    const std::vector<std::string> lines = run.Lines("error: --replay plays the session");
    ASSERT_EQ(lines.size(), 1u) << run.output;
    EXPECT_NE(lines[0].find(extra[0]), std::string::npos) << lines[0];
  }
  const Outcome early =
      RunGame({"--replay", replay, "--headless", "--frames", "120", "--data-dir", Dir()});
  EXPECT_EQ(early.exitCode, 0) << early.output;
  ASSERT_EQ(early.summaries.size(), 1u) << early.output;
  EXPECT_NE(early.summaries[0].find("result=ended"), std::string::npos) << early.summaries[0];
}

// With the consent question on (as a deployment asks it), the bot answers it through its
// button and plays on; a question it cannot answer ends the session with one line instead of
// spinning for ever (no --frames given).
TEST_F(AutoplayCli, TheBotAnswersTheConsentQuestionAndAStuckSessionEnds) {
  setenv("DUCKRAIL_ORVANTA_USEGDPR", "1", 1);
  const Outcome answered =
      RunGame({"--autoplay", "--headless", "--runs", "2", "--data-dir", Dir()});
  EXPECT_EQ(answered.exitCode, 0) << answered.output;
  ASSERT_EQ(answered.summaries.size(), 2u) << answered.output;
  for (const std::string& line : answered.summaries) {
    EXPECT_NE(line.find("result=won"), std::string::npos) << line;
  }

  // A consent panel whose button goes by another name than the bot knows.
  const std::filesystem::path content = dir_.Path() / "content";
  std::filesystem::copy("content", content, std::filesystem::copy_options::recursive);
  for (const char* file : {"templates/Consent Panel.json", "templates/Orvanta Services.json"}) {
    std::ifstream in(content / file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at; (at = text.find("Accept Button")) != std::string::npos;) {
      text.replace(at, 13, "Agree Button");
    }
    std::ofstream(content / file, std::ios::trunc) << text;
  }
  // Frames of a second each: the guard's 900 s of play come in 900 frames.
  const Outcome stuck = RunGame({"--autoplay", "--headless", "--runs", "2", "--fps", "1",
                                 "--content", content.string(), "--data-dir", File("stuck")});
  unsetenv("DUCKRAIL_ORVANTA_USEGDPR");
  // It ends: each stuck run is ended by the guard and summed up, and a session left with no
  // run going at all says so and fails.
  const bool noRunLeft =
      stuck.Lines("autoplay: no level run began in 900 s of play; the session ends").size() == 1;
  EXPECT_EQ(stuck.exitCode, noRunLeft ? 4 : 0) << stuck.output;
  EXPECT_TRUE(noRunLeft || stuck.summaries.size() == 2u) << stuck.output;
  EXPECT_EQ(stuck.output.find("result=won"), std::string::npos) << stuck.output;

  // A start-up scene that never loads a level: no run ever begins, and the session ends so.
  const std::filesystem::path noLoader = dir_.Path() / "no-loader";
  std::filesystem::copy("content", noLoader, std::filesystem::copy_options::recursive);
  std::ofstream(noLoader / "scenes" / "Startup.json", std::ios::trunc)
      << R"({"objects": [{"name": "Level Loader"}]})";
  const Outcome nothing = RunGame({"--autoplay", "--headless", "--runs", "2", "--fps", "1",
                                   "--content", noLoader.string(), "--data-dir", File("none")});
  EXPECT_EQ(nothing.exitCode, 4) << nothing.output;
  EXPECT_TRUE(nothing.summaries.empty()) << nothing.output;
  EXPECT_EQ(nothing.Lines("autoplay: no level run began in 900 s of play; the session ends").size(),
            1u)
      << nothing.output;
}

TEST_F(AutoplayCli, ALevelThatCannotBeBuiltEndsTheSessionWithOneLineAndNoSummary) {
  // The level is broken in a copy, which leaves the shared content intact for other tests. The
  // source path is relative, so the tests must run from the folder that holds content.
  const std::filesystem::path content = dir_.Path() / "content";
  std::filesystem::copy("content", content, std::filesystem::copy_options::recursive);
  std::ofstream(content / "scenes" / "Level 1.json", std::ios::trunc) << "{ broken";
  const Outcome run = RunGame({"--autoplay", "--headless", "--frames", "100", "--content",
                               content.string(), "--data-dir", Dir()});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_TRUE(run.summaries.empty()) << run.output;
  // Exit code 1 marks a session that failed while running, unlike the 2 that a refused replay
  // gives.
  EXPECT_EQ(run.Lines("error: the game cannot go on: ").size(), 1u) << run.output;
}

TEST_F(AutoplayCli, TheBalanceReportPlaysLevelOneAndReportsTheEmptyLevels) {
  // Levels 2 to 8 get empty scenes here, whatever the shipped content holds.
  const std::filesystem::path content = dir_.Path() / "content";
  std::filesystem::copy("content", content, std::filesystem::copy_options::recursive);
  for (int level = 2; level <= 8; ++level) {
    std::ofstream(content / "scenes" / ("Level " + std::to_string(level) + ".json"),
                  std::ios::trunc)
        << "{\"objects\": []}";
  }
  const Outcome report =
      RunGame({"--balance", "--runs", "2", "--content", content.string(), "--out", File("report")});
  EXPECT_EQ(report.exitCode, 0) << report.output;
  std::ifstream csvFile(File("report/balance.csv"));
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string csv((std::istreambuf_iterator<char>(csvFile)),
                        std::istreambuf_iterator<char>());
  // The row reads level 1, played, two runs, none failed. The leading newline ties the match to
  // the start of a row.
  EXPECT_NE(csv.find("\n1,played,2,0,"), std::string::npos) << csv;
  // Each empty level is reported as such; none crashes the report.
  for (int level = 2; level <= 8; ++level) {
    EXPECT_NE(csv.find("\n" + std::to_string(level) + ",empty,"), std::string::npos) << csv;
  }
  // This checks only that an image of some size was written; file_size throws when the file does
  // not exist.
  EXPECT_GT(std::filesystem::file_size(File("report/balance.png")), 1000u);
  EXPECT_NE(report.output.find("level  runs"), std::string::npos) << report.output;
}

// The report's folder is checked before any run: one line and a failure at once.
TEST_F(AutoplayCli, TheBalanceReportChecksItsFolderBeforeAnyRun) {
  std::ofstream(File("plain-file")) << "x";
  duckrail::testing::ScratchMount full(64 << 10);
  if (full.Mounted()) full.Fill();
  std::vector<std::pair<std::string, std::string>> cases = {
      {File("plain-file") + "/report", "Not a directory"}};
  if (full.Mounted()) cases.push_back({(full.Path() / "report").string(), "the disk is full"});
  for (const auto& [out, why] : cases) {
    SCOPED_TRACE(out);
    const Outcome run = RunGame({"--balance", "--runs", "1", "--out", out});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const std::vector<std::string> lines = run.Lines("error: balance: cannot write the report");
    ASSERT_EQ(lines.size(), 1u) << run.output;
    EXPECT_NE(lines[0].find(why), std::string::npos) << lines[0];
    EXPECT_EQ(run.output.find("level  runs"), std::string::npos) << "it ran: " << run.output;
  }
}

// Every run failing is a failed report, and more jobs than the machine runs are brought down.
TEST_F(AutoplayCli, ABalanceReportOfOnlyFailedRunsFails) {
  const std::filesystem::path content = dir_.Path() / "content";
  std::filesystem::copy("content", content, std::filesystem::copy_options::recursive);
  for (int level = 1; level <= 8; ++level) {
    std::ofstream(content / "scenes" / ("Level " + std::to_string(level) + ".json"),
                  std::ios::trunc)
        << "{ broken";
  }
  const Outcome report = RunGame({"--balance", "--runs", "1", "--jobs", "100000", "--content",
                                  content.string(), "--out", File("report")});
  EXPECT_EQ(report.exitCode, 1) << report.output;
  EXPECT_EQ(report.Lines("warning: balance: --jobs 100000 is more than").size(), 1u)
      << report.output;
  EXPECT_EQ(report.Lines("error: balance: every run failed (8 of them)").size(), 1u)
      << report.output;
}

/// The processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const pid_t pid = std::atoi(entry.path().filename().c_str());
    if (pid <= 0) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) children.push_back(pid);
  }
  return children;
}

bool Alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && text.size() > close + 2 && text[close + 2] != 'Z';
}

std::vector<std::filesystem::path> ScratchOf(pid_t parent) {
  std::vector<std::filesystem::path> found;
  const std::string prefix = "duckrail-balance-" + std::to_string(parent) + "-";
  for (const auto& entry : std::filesystem::directory_iterator("/tmp")) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
  }
  return found;
}

// A report killed half-way takes its workers with it at once, and its scratch folder: at once
// when it could see the signal, at the next report's start when it could not (kill -9).
TEST_F(AutoplayCli, AKilledBalanceReportLeavesNoWorkersAndNoScratch) {
  for (const int signal : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    // Many small frames: each worker's run lasts longer than the second allowed below (a
    // worker left on its own would end only at its run's first line to the gone parent).
    std::vector<std::string> args = {DUCKRAIL_EXE, "--balance", "--runs", "20",    "--jobs",
                                     "2",          "--fps",     "1000",   "--out", File("report")};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t parent = 0;
    ASSERT_EQ(posix_spawn(&parent, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    std::vector<pid_t> workers;
    for (int i = 0; i < 200 && workers.size() < 2; ++i) {
      usleep(50'000);
      workers = ChildrenOf(parent);
    }
    ASSERT_FALSE(workers.empty());
    ASSERT_EQ(ScratchOf(parent).size(), 1u);
    kill(parent, signal);
    waitpid(parent, nullptr, 0);
    // A worker's run lasts seconds at this rate, so a second's grace still tells a worker that
    // went with its parent from one left to finish its run, on a loaded machine too.
    for (int i = 0; i < 100; ++i) {
      if (std::none_of(workers.begin(), workers.end(), Alive)) break;
      usleep(10'000);
    }
    for (pid_t worker : workers) EXPECT_FALSE(Alive(worker)) << worker;
    if (signal == SIGKILL) {
      RunGame({"--balance", "--out", "/dev/null/report"});  // refused, after tidying up
    }
    EXPECT_TRUE(ScratchOf(parent).empty());
  }
}

TEST_F(AutoplayCli, AScreenshotShowsTheLevelBeingPlayed) {
  const Outcome shot = RunGame(
      {"--autoplay", "--screenshot", File("play.png"), "--frames", "300", "--data-dir", Dir()});
  // This run is not headless and needs a window, so the skip must come before the exit code is
  // checked, or a machine without graphics would fail the test.
  if (shot.output.find("cannot start") != std::string::npos) GTEST_SKIP() << "no GL here";
  EXPECT_EQ(shot.exitCode, 0) << shot.output;
  // The frame limit may stop the level before it is won or lost, yet one summary is still
  // expected.
  ASSERT_EQ(shot.summaries.size(), 1u) << shot.output;
  // By frame 300 the bot has shot ducks of platform 1.
  const std::optional<RunSummary> summary = ParseSummary(shot.summaries[0]);
  ASSERT_TRUE(summary);
  EXPECT_GT(summary->hunted, 0) << shot.summaries[0];
  EXPECT_GT(std::filesystem::file_size(File("play.png")), 10000u);
}

}  // namespace
}  // namespace duckrail
