/*
 * Checks how ResolveDataDir picks the data directory and that the directory exists afterwards.
 * Candidates are tried in a fixed order: the command-line option, the program's own variable,
 * XDG_DATA_HOME, then HOME. All paths lie in a temporary directory, and the environment and
 * working directory are put back after use.
 */
#include "engine/storage/data_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/engine/storage/temp_dir.h"

namespace duckrail {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

TEST(DataDirTest, ResolutionOrder) {
  TempDir temp;
  const std::string base = temp.Path().string();
  // An empty cli means no option was given. For the variables, nullopt means unset, which is kept
  // distinct from set but empty.
  struct Case {
    const char* what;
    std::string cli;
    std::optional<std::string> env;
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::string expected;
  };
  const Case cases[] = {
      {"option wins", base + "/cli", base + "/env", base + "/xdg", base + "/home", base + "/cli"},
      {"then the variable", "", base + "/env", base + "/xdg", base + "/home", base + "/env"},
      {"then XDG", "", std::nullopt, base + "/xdg", base + "/home", base + "/xdg/duckrail"},
      {"empty variable is unset", "", "", base + "/xdg", base + "/home", base + "/xdg/duckrail"},
      {"then home", "", std::nullopt, std::nullopt, base + "/home",
       base + "/home/.local/share/duckrail"},
      {"relative XDG ignored", "", std::nullopt, "relative/xdg", base + "/home",
       base + "/home/.local/share/duckrail"},
      {"trailing slash dropped", base + "/cli2/", std::nullopt, std::nullopt, base + "/home",
       base + "/cli2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // These guards live for one iteration, so a row cannot leak its variables into the next; a
    // null value unsets the variable.
    ScopedEnv env(kDataDirEnv, c.env ? c.env->c_str() : nullptr);
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg ? c.xdg->c_str() : nullptr);
    ScopedEnv home("HOME", c.home ? c.home->c_str() : nullptr);
    std::filesystem::path dir = ResolveDataDir(c.cli);
    EXPECT_EQ(dir, std::filesystem::path(c.expected));
    // Nothing creates these directories beforehand, so the call itself has to make them, parents
    // included.
    EXPECT_TRUE(std::filesystem::is_directory(dir));
  }
}

TEST(DataDirTest, RelativeOptionBecomesAbsolute) {
  TempDir temp;
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(temp.Path());
  std::filesystem::path dir = ResolveDataDir("saves/one");
  // The working directory belongs to the whole process, so it is restored before the checks.
  std::filesystem::current_path(previous);
  EXPECT_TRUE(dir.is_absolute());
  EXPECT_EQ(dir, temp.Path() / "saves" / "one");
  EXPECT_TRUE(std::filesystem::is_directory(dir));
}

}  // namespace
}  // namespace duckrail
