// The bot modes of the executable, run as a script would run them: the summary lines, replays
// that reproduce a session exactly, refused replays, and the balance report.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "autoplay/level_run.h"
#include "engine/storage/prefs.h"
#include "tests/support/scene_fixture.h"

extern char** environ;

namespace duckrail {
namespace {

struct Outcome {
  int exitCode = -1;
  std::string output;
  /// The summary lines, in order.
  std::vector<std::string> summaries;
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
  args.insert(args.begin(), DUCKRAIL_EXE);
  Outcome out;
  int ends[2];
  if (pipe(ends) != 0) return out;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, ends[0]);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  char buffer[4096];
  for (ssize_t n; spawned && (n = read(ends[0], buffer, sizeof buffer)) > 0;) {
    out.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(ends[0]);
  int status = 0;
  if (spawned && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    out.exitCode = WEXITSTATUS(status);
  }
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
  const Outcome run = RunGame({"--autoplay", "--headless", "--runs", "9", "--data-dir", Dir()});
  EXPECT_EQ(run.exitCode, 0) << run.output;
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
  EXPECT_NE(run->result, "lost") << perfect.summaries[0];
  EXPECT_EQ(run->hearts, 3) << perfect.summaries[0];  // each distance duck dropped in time
  EXPECT_EQ(run->hunted, run->total) << perfect.summaries[0];
  EXPECT_EQ(run->missed, 0) << perfect.summaries[0];
}

TEST_F(AutoplayCli, AReplayReproducesTheRecordedSessionLineForLineWithTheSameHashes) {
  const std::string replay = File("session.replay");
  const Outcome recorded = RunGame({"--autoplay", "--bot", "human", "--seed", "3", "--runs", "2",
                                    "--headless", "--record", replay, "--data-dir", Dir()});
  EXPECT_EQ(recorded.exitCode, 0) << recorded.output;
  ASSERT_EQ(recorded.summaries.size(), 2u) << recorded.output;
  // Two runs (the second after the level was loaded again), two different games.
  EXPECT_NE(recorded.summaries[0], recorded.summaries[1]);

  const Outcome replayed = RunGame({"--replay", replay, "--headless", "--data-dir", Dir()});
  EXPECT_EQ(replayed.exitCode, 0) << replayed.output;
  EXPECT_EQ(replayed.summaries, recorded.summaries) << replayed.output;
}

TEST_F(AutoplayCli, ADamagedReplayOrOneOfAnotherVersionIsRefusedWithOneLine) {
  const std::string replay = File("good.replay");
  const Outcome recorded = RunGame(
      {"--autoplay", "--headless", "--frames", "200", "--record", replay, "--data-dir", Dir()});
  ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
  std::ifstream in(replay);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_NE(text.find("game "), std::string::npos);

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
    const std::vector<std::string> lines = refused.Lines("error: replay ");
    ASSERT_EQ(lines.size(), 1u) << b.name << refused.output;
    EXPECT_NE(lines[0].find("cannot be played back"), std::string::npos) << lines[0];
  }
  const Outcome missing =
      RunGame({"--replay", File("no-such.replay"), "--headless", "--data-dir", Dir()});
  EXPECT_EQ(missing.exitCode, 2) << missing.output;
}

TEST_F(AutoplayCli, ALevelThatCannotBeBuiltEndsTheSessionWithOneLineAndNoSummary) {
  const std::filesystem::path content = dir_.Path() / "content";
  std::filesystem::copy("content", content, std::filesystem::copy_options::recursive);
  std::ofstream(content / "scenes" / "Level 1.json", std::ios::trunc) << "{ broken";
  const Outcome run = RunGame({"--autoplay", "--headless", "--frames", "100", "--content",
                               content.string(), "--data-dir", Dir()});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_TRUE(run.summaries.empty()) << run.output;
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
  const std::string csv((std::istreambuf_iterator<char>(csvFile)),
                        std::istreambuf_iterator<char>());
  EXPECT_NE(csv.find("\n1,played,2,0,"), std::string::npos) << csv;
  // Each empty level is reported as such; none crashes the report.
  for (int level = 2; level <= 8; ++level) {
    EXPECT_NE(csv.find("\n" + std::to_string(level) + ",empty,"), std::string::npos) << csv;
  }
  EXPECT_GT(std::filesystem::file_size(File("report/balance.png")), 1000u);
  EXPECT_NE(report.output.find("level  runs"), std::string::npos) << report.output;
}

TEST_F(AutoplayCli, AScreenshotShowsTheLevelBeingPlayed) {
  const Outcome shot = RunGame(
      {"--autoplay", "--screenshot", File("play.png"), "--frames", "300", "--data-dir", Dir()});
  if (shot.output.find("cannot start") != std::string::npos) GTEST_SKIP() << "no GL here";
  EXPECT_EQ(shot.exitCode, 0) << shot.output;
  ASSERT_EQ(shot.summaries.size(), 1u) << shot.output;
  // By frame 300 the bot has shot ducks of platform 1.
  const std::optional<RunSummary> summary = ParseSummary(shot.summaries[0]);
  ASSERT_TRUE(summary);
  EXPECT_GT(summary->hunted, 0) << shot.summaries[0];
  EXPECT_GT(std::filesystem::file_size(File("play.png")), 10000u);
}

}  // namespace
}  // namespace duckrail
