// The balance report from given runs: the sums, the CSV, the plot's pixels; and the summary line
// it reads the runs from.
#include <gtest/gtest.h>

#include "autoplay/balance.h"
#include "autoplay/level_run.h"

namespace duckrail {
namespace {

RunSummary Summary(const char* result, int hearts, int missed, int score, double time,
                   std::optional<int> post = std::nullopt) {
  RunSummary s;
  s.level = 1;
  s.result = result;
  s.hearts = hearts;
  s.missed = missed;
  s.score = score;
  s.time = time;
  s.post = post;
  if (post) s.gem = *post * score;
  return s;
}

TEST(RunSummaryLine, ReadsBackWhatItWritesWithTheLaterFieldsAfterTheFirstOnes) {
  RunSummary s = Summary("won", 2, 1, 170, 61.239, 4);
  s.level = 3;
  s.hunted = 17;
  s.total = 18;
  s.hash = 0x00ab00cd00ef0012ull;
  s.stars = 1;
  const std::string line = FormatSummary(s);
  EXPECT_EQ(line,
            "autoplay: level=3 result=won hunted=17 total=18 missed=1 hearts=2 score=170 "
            "time=61.24 post=4 gem=680 stars=1 hash=00ab00cd00ef0012");
  const std::optional<RunSummary> back = ParseSummary(line);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->result, "won");
  EXPECT_EQ(back->hunted, 17);
  EXPECT_EQ(back->post, 4);
  EXPECT_EQ(back->gem, 680);
  EXPECT_EQ(back->stars, 1);
  EXPECT_EQ(back->hash, s.hash);
  // Without a post-level throw the line has no post and gem fields; the stars stay before the
  // hash.
  s.post.reset();
  s.stars = 0;
  EXPECT_EQ(FormatSummary(s).find("post="), std::string::npos);
  EXPECT_NE(FormatSummary(s).find(" time=61.24 stars=0 hash="), std::string::npos);
  for (const char* other : {"autoplay: level 3 is empty: its scene has nothing to play",
                            "autoplay: level=x result=won hunted=1 total=1 missed=0 hearts=3 "
                            "score=1 time=1",
                            "autoplay: level=1 result=maybe hunted=1 total=1 missed=0 hearts=3 "
                            "score=1 time=1",
                            "Score: 10"}) {
    EXPECT_FALSE(ParseSummary(other)) << other;
  }
}

TEST(BalanceReport, SumsEachLevelAndReportsAnEmptyOneAsSuch) {
  std::map<int, LevelRuns> levels;
  levels[1].runs = {Summary("won", 3, 0, 160, 30.0, 5), Summary("won", 2, 2, 140, 34.0, 3),
                    Summary("lost", 0, 4, 60, 20.0), Summary("won", 1, 1, 150, 32.0, 4)};
  levels[2].empty = true;
  levels[3].failed = 2;
  const std::vector<BalanceRow> rows = SumUp(levels);
  ASSERT_EQ(rows.size(), 3u);
  const BalanceRow& one = rows[0];
  EXPECT_EQ(one.runs, 4);
  EXPECT_DOUBLE_EQ(one.WinRate(), 0.75);
  EXPECT_DOUBLE_EQ(one.heartsLost, (0 + 1 + 3 + 2) / 4.0);
  EXPECT_DOUBLE_EQ(one.missed, 7 / 4.0);
  EXPECT_DOUBLE_EQ(one.score, 510 / 4.0);
  ASSERT_TRUE(one.post);
  EXPECT_DOUBLE_EQ(*one.post, 4.0);  // of the runs that reached a post
  EXPECT_DOUBLE_EQ(one.time, 29.0);
  EXPECT_TRUE(rows[1].empty);

  const std::string csv = FormatBalanceCsv(rows);
  EXPECT_NE(csv.find("\n1,played,4,0,0.7500,0.2500,0.0000,1.5000,1.7500,127.50,4.0000,29.000\n"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\n2,empty,0,0,,,,,,,,\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\n3,failed,0,2,,,,,,,,\n"), std::string::npos) << csv;
  const std::string table = FormatBalanceTable(rows);
  EXPECT_NE(table.find("empty"), std::string::npos) << table;
  EXPECT_NE(table.find("75.0"), std::string::npos) << table;
}

TEST(BalanceReport, ThePlotShowsTheWinRateAsBarsAndAnEmptyLevelAsAPaleColumn) {
  std::vector<BalanceRow> rows(2);
  rows[0].level = 1;
  rows[0].runs = 2;
  rows[0].won = 1;  // 50 %
  rows[0].heartsLost = 3.0;
  rows[1].level = 2;
  rows[1].empty = true;
  const Picture plot = DrawBalancePlot(rows);
  ASSERT_GT(plot.width, 0);
  ASSERT_EQ(plot.rgba.size(), static_cast<std::size_t>(plot.width) * plot.height * 4);
  auto at = [&](int x, int y) {
    const std::uint8_t* p = &plot.rgba[(static_cast<std::size_t>(y) * plot.width + x) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // The plot area runs from x 80 to 690 and from y 60 (100 %) down to 380 (0 %); two slots.
  const int bar = 80 + (690 - 80) / 4;
  const int empty = 80 + 3 * (690 - 80) / 4;
  const std::array<int, 3> green{86, 164, 92};
  const std::array<int, 3> grey{200, 200, 200};
  EXPECT_EQ(at(bar, 300), green);  // below half height: inside the bar
  EXPECT_NE(at(bar, 150), green);  // above it: no bar
  EXPECT_EQ(at(empty, 100), grey);
  // Three hearts lost put the red marker at the top of the right-hand scale.
  EXPECT_EQ(at(bar, 60)[0], 206);
}

}  // namespace
}  // namespace duckrail
