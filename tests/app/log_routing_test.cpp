// Where a window game's log goes when the data directory gets in its way.
#include "app/log_routing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/core/log.h"
#include "tests/support/scratch_mount.h"
#include "tests/support/temp_dir.h"

namespace duckrail {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class LogRoutingTest : public ::testing::Test {
 protected:
  ~LogRoutingTest() override {
    std::string error;
    Log::SetFile("", error);
    Log::SetEcho(true);
    Log::SetEchoLevel(LogLevel::Info);
  }
  testing::TempDir dir;
};

// Whatever sits under the kept log's name, the previous run's log is kept under a free name,
// and the new log holds only the new run: it never grows run after run.
TEST_F(LogRoutingTest, ThePreviousLogIsKeptPastWhateverIsInTheWay) {
  const fs::path log = dir.Path() / "duckrail.log";
  const struct {
    const char* what;
    std::function<void()> block;
    const char* keptAs;
  } cases[] = {
      {"nothing", [] {}, "duckrail.log.1"},
      {"a folder", [&] { fs::create_directories(dir.Path() / "duckrail.log.1" / "x"); },
       "duckrail.log.2"},
      {"a pipe and a folder",
       [&] {
         fs::create_directories(dir.Path() / "duckrail.log.1");
         mkfifo((dir.Path() / "duckrail.log.2").c_str(), 0600);
       },
       "duckrail.log.3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove_all(entry.path());
    c.block();
    std::ofstream(log) << "the run before\n";
    ASSERT_EQ(RouteLog(true, true, dir.Path()), log);
    Log::Info("this run");
    EXPECT_EQ(Read(log), "this run\n");
    EXPECT_EQ(Read(dir.Path() / c.keptAs), "the run before\n");
  }
}

TEST_F(LogRoutingTest, ALogThatIsNoFileGoesToTheTerminalWithOneLine) {
  fs::create_directories(dir.Path() / "duckrail.log");
  LogCapture capture;
  EXPECT_EQ(RouteLog(true, true, dir.Path()), fs::path());
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_NE(capture.Lines()[0].find("not a plain file"), std::string::npos) << capture.Lines()[0];
}

// A disk that fills while the game runs: one line says the log cannot be written, no more.
TEST_F(LogRoutingTest, AFullDiskIsSaidOnceAndTheLogGoesOnOnTheTerminal) {
  testing::ScratchMount disk(64 << 10);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  ASSERT_FALSE(RouteLog(true, true, disk.Path()).empty());
  disk.Fill();
  LogCapture capture;
  const std::string line(200, 'x');
  for (int i = 0; i < 2000; ++i) Log::Info(line);
  int said = 0;
  for (const std::string& l : capture.Lines()) {
    if (l.find("log: cannot write") != std::string::npos) {
      ++said;
      EXPECT_NE(l.find("the disk is full"), std::string::npos) << l;
    }
  }
  EXPECT_EQ(said, 1);
}

}  // namespace
}  // namespace duckrail
