#include "engine/platform/analytics.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "tests/engine/storage/temp_dir.h"

namespace duckrail {
namespace {

using namespace std::string_literals;

using testing::TempDir;
using testing::WriteFile;

class AnalyticsTest : public ::testing::Test {
 protected:
  std::unique_ptr<Analytics> OpenLog() {
    std::string error;
    auto analytics = Analytics::Open(dir_.Path() / Analytics::kFileName, &error);
    EXPECT_NE(analytics, nullptr) << error;
    return analytics;
  }
  // The events the game sends over one won and one lost level, and the address button's.
  static void SendGameEvents(Analytics& analytics) {
    analytics.NewProgressionEvent(ProgressionStatus::Start, "3", "", -1);
    analytics.NewProgressionEvent(ProgressionStatus::Complete, "3", "1", 120);
    analytics.NewDesignEvent("Button", "Next");
    analytics.NewProgressionEvent(ProgressionStatus::Fail, "4", "", -1);
    analytics.NewDesignEvent("Button", "Retry");
    analytics.NewDesignEvent("", "");
  }
  static std::vector<AnalyticsEvent> GameEvents() {
    return {ProgressionEvent{ProgressionStatus::Start, "3", "", -1},
            ProgressionEvent{ProgressionStatus::Complete, "3", "1", 120},
            DesignEvent{"Button", "Next"},
            ProgressionEvent{ProgressionStatus::Fail, "4", "", -1},
            DesignEvent{"Button", "Retry"},
            DesignEvent{"", ""}};
  }

  TempDir dir_;
};

TEST_F(AnalyticsTest, EachEventIsListedLoggedAndStored) {
  auto analytics = OpenLog();
  ASSERT_TRUE(analytics->IsPersistent());
  LogCapture log;
  SendGameEvents(*analytics);
  EXPECT_EQ(analytics->Events(), GameEvents());
  EXPECT_EQ(analytics->StoredEvents(), GameEvents());
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             R"(analytics: progression Start level "3" sub-level "" score -1)",
                             R"(analytics: progression Complete level "3" sub-level "1" score 120)",
                             R"(analytics: design "Button" value "Next")",
                             R"(analytics: progression Fail level "4" sub-level "" score -1)",
                             R"(analytics: design "Button" value "Retry")",
                             R"(analytics: design "" value "")",
                         }));
}

TEST_F(AnalyticsTest, RowsSurviveReopeningAndAccumulate) {
  SendGameEvents(*OpenLog());
  auto analytics = OpenLog();
  EXPECT_TRUE(analytics->Events().empty());  // the list is this run's only
  EXPECT_EQ(analytics->StoredEvents(), GameEvents());
  analytics->NewDesignEvent("FBRecommandToAfriend", "Open");
  analytics.reset();

  std::vector<AnalyticsEvent> expected = GameEvents();
  expected.push_back(DesignEvent{"FBRecommandToAfriend", "Open"});
  EXPECT_EQ(OpenLog()->StoredEvents(), expected);
}

// The log never waits on the disk, yet a game killed straight after an event has stored it.
TEST_F(AnalyticsTest, EventsSurviveAProcessThatNeverCloses) {
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    std::string error;
    Analytics* analytics = Analytics::Open(dir_.Path() / Analytics::kFileName, &error).release();
    if (analytics == nullptr) _exit(1);
    SendGameEvents(*analytics);  // never closed
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(OpenLog()->StoredEvents(), GameEvents());
}

TEST_F(AnalyticsTest, TextIsStoredAsGiven) {
  const std::string nasty = "x'); DROP TABLE events; --\"\0\n\xE2\x9C\x93"s;
  auto analytics = OpenLog();
  LogCapture log;
  analytics->NewDesignEvent(nasty, nasty);
  analytics->NewProgressionEvent(ProgressionStatus::Complete, nasty, nasty, INT32_MIN);
  analytics.reset();
  EXPECT_EQ(OpenLog()->StoredEvents(),
            (std::vector<AnalyticsEvent>{
                DesignEvent{nasty, nasty},
                ProgressionEvent{ProgressionStatus::Complete, nasty, nasty, INT32_MIN}}));
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_EQ(log.Lines()[0].find('\n'), std::string::npos);  // escaped: still one line
}

TEST_F(AnalyticsTest, DamagedLogIsReplacedAndUnwritableOneKeptInMemory) {
  WriteFile(dir_.Path() / Analytics::kFileName, "garbage, not a database");
  {
    LogCapture log;
    auto analytics = Analytics::OpenInDataDir(dir_.Path());
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(analytics->IsPersistent());
    analytics->NewDesignEvent("Button", "Next");
    EXPECT_EQ(analytics->StoredEvents().size(), 1u);
  }
  {
    WriteFile(dir_.Path() / "plain-file", "x");
    LogCapture log;
    auto analytics = Analytics::OpenInDataDir(dir_.Path() / "plain-file" / "sub");
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_FALSE(analytics->IsPersistent());
    analytics->NewDesignEvent("Button", "Retry");
    EXPECT_EQ(analytics->StoredEvents(),
              (std::vector<AnalyticsEvent>{DesignEvent{"Button", "Retry"}}));
  }
}

TEST_F(AnalyticsTest, TablesOfAnotherShapeAreDamage) {
  const char* const shapes[] = {
      "CREATE TABLE t (id INTEGER PRIMARY KEY, recorded_ms, kind, status, level, sub_level, "
      "score, event_id, event_value); CREATE VIEW events AS SELECT * FROM t",
      "CREATE TABLE events (id INTEGER PRIMARY KEY, recorded_ms, kind)",
      "CREATE TABLE events (id INTEGER PRIMARY KEY, recorded_ms INTEGER, kind TEXT, status TEXT, "
      "level TEXT, sub_level TEXT, score INTEGER, event_id INTEGER, event_value TEXT) STRICT",
      "CREATE TABLE events (id INTEGER PRIMARY KEY, recorded_ms, kind, status, level, sub_level, "
      "score, event_id, event_value); "
      "CREATE TRIGGER no BEFORE INSERT ON events BEGIN SELECT RAISE(ABORT, 'no'); END",
  };
  const std::filesystem::path file = dir_.Path() / Analytics::kFileName;
  for (const char* shape : shapes) {
    SCOPED_TRACE(shape);
    std::filesystem::remove_all(dir_.Path());
    std::filesystem::create_directories(dir_.Path());
    std::string error;
    ASSERT_NE(Database::Open(file, {shape, {}, nullptr}, &error), nullptr) << error;
    LogCapture log;
    auto analytics = Analytics::OpenInDataDir(dir_.Path());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind("warning: Database ", 0), 0u) << log.Lines()[0];
    EXPECT_EQ(testing::DamagedCopies(dir_.Path()).size(), 1u);
    ASSERT_TRUE(analytics->IsPersistent());
    SendGameEvents(*analytics);
    EXPECT_EQ(analytics->StoredEvents(), GameEvents());
  }
}

TEST_F(AnalyticsTest, CurrentIsTheInstalledLog) {
  Analytics& builtIn = Analytics::Current();
  EXPECT_FALSE(builtIn.IsPersistent());
  auto mine = Analytics::OpenInMemory();
  Analytics::SetCurrent(mine.get());
  Analytics::Current().NewDesignEvent("Button", "Next");
  Analytics::SetCurrent(nullptr);
  EXPECT_EQ(&Analytics::Current(), &builtIn);
  EXPECT_EQ(mine->Events().size(), 1u);
}

}  // namespace
}  // namespace duckrail
