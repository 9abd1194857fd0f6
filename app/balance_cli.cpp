// The balance report: every level played many times by the human-like bot, each run a worker
// process of this executable (`--autoplay --bot human --headless --level L --seed S --runs 1`),
// so runs share nothing; a few workers at a time.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/autoplay_cli.h"
#include "autoplay/balance.h"
#include "engine/core/log.h"
#include "game/spawning/platform_check.h"

extern char** environ;

namespace duckrail {

namespace {

constexpr int kDefaultRuns = 20;
constexpr int kLevels = 8;
constexpr int kEmptyLevelExit = 3;

struct ChildResult {
  int exitCode = -1;
  std::string output;
};

/// Runs a program with these arguments (no shell) and collects what it prints.
ChildResult RunChild(const std::vector<std::string>& args) {
  ChildResult result;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (spawned == 0) {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, n);
  }
  close(pipeEnds[0]);
  if (spawned != 0) return result;
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

/// The last summary line of a worker's output.
std::optional<RunSummary> LastSummary(const std::string& output) {
  std::optional<RunSummary> found;
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t end = std::min(output.find('\n', start), output.size());
    if (auto summary = ParseSummary(std::string_view(output).substr(start, end - start))) {
      found = summary;
    }
    start = end + 1;
  }
  return found;
}

std::string LastLine(const std::string& output) {
  std::string_view text(output);
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  const std::size_t start = text.rfind('\n');
  return std::string(start == std::string_view::npos ? text : text.substr(start + 1));
}

}  // namespace

int AutoplayCli::Balance(const PlaySettings& settings) const {
  const int runs = runs_ > 0 ? runs_ : kDefaultRuns;
  const std::uint32_t firstSeed = settings.seed.value_or(1);
  const int jobs =
      jobs_ > 0 ? jobs_
                : std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 2, 1, 8);
  std::error_code ec;
  std::string executable = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) executable = settings.executable;
  std::filesystem::create_directories(out_, ec);
  // Workers start from an empty save of their own, never the player's.
  char scratchTemplate[] = "/tmp/duckrail-balance-XXXXXX";
  const char* scratch = mkdtemp(scratchTemplate);
  if (!scratch) {
    Log::Error("balance: cannot make a scratch directory");
    return 1;
  }

  struct Job {
    int level;
    std::uint32_t seed;
  };
  std::vector<Job> queue;
  for (int level = 1; level <= kLevels; ++level) {
    for (int i = 0; i < runs; ++i)
      queue.push_back({level, firstSeed + static_cast<std::uint32_t>(i)});
  }
  std::map<int, LevelRuns> levels;
  for (int level = 1; level <= kLevels; ++level) levels[level];
  std::mutex mutex;
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i = next++; i < queue.size(); i = next++) {
      const Job job = queue[i];
      {
        std::lock_guard lock(mutex);
        if (levels[job.level].empty) continue;  // no need to find that out again
      }
      const ChildResult child =
          RunChild({executable, "--autoplay", "--verbose", "--bot", "human", "--headless",
                    "--level", std::to_string(job.level), "--seed", std::to_string(job.seed),
                    "--runs", "1", "--fps", fmt::format("{}", settings.fps), "--content",
                    settings.runner.contentDir.string(), "--data-dir", scratch});
      const std::optional<RunSummary> summary = LastSummary(child.output);
      std::lock_guard lock(mutex);
      LevelRuns& level = levels[job.level];
      // A level with nothing to play: the bot says so, or the game refuses to load it.
      if (child.exitCode == kEmptyLevelExit ||
          child.output.find(kNothingToPlayFault) != std::string::npos) {
        level.empty = true;
      } else if (child.exitCode == 0 && summary) {
        level.runs.push_back(*summary);
      } else {
        ++level.failed;
        Log::Warning("balance: level {} seed {}: the run failed (exit {}): {}", job.level, job.seed,
                     child.exitCode, LastLine(child.output));
      }
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < jobs; ++i) threads.emplace_back(worker);
  for (std::thread& t : threads) t.join();
  std::filesystem::remove_all(scratch, ec);

  const std::vector<BalanceRow> rows = SumUp(levels);
  std::printf("balance: %d run(s) per level, human bot, seeds %u-%u\n%s", runs, firstSeed,
              firstSeed + static_cast<std::uint32_t>(runs) - 1, FormatBalanceTable(rows).c_str());
  const std::filesystem::path csv = std::filesystem::path(out_) / "balance.csv";
  const std::filesystem::path png = std::filesystem::path(out_) / "balance.png";
  std::ofstream(csv, std::ios::trunc) << FormatBalanceCsv(rows);
  std::string error;
  if (!std::filesystem::exists(csv) || !WritePng(png, DrawBalancePlot(rows), error)) {
    Log::Error("balance: cannot write the report into {}", out_);
    return 1;
  }
  std::printf("balance: wrote %s and %s\n", csv.string().c_str(), png.string().c_str());
  std::fflush(stdout);
  return 0;
}

}  // namespace duckrail
