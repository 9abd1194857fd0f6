// The balance report: every level played many times by the human-like bot, each run a worker
// process of this executable (`--autoplay --bot human --headless --level L --seed S --runs 1`),
// so runs share nothing; a few workers at a time.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "app/autoplay_cli.h"
#include "autoplay/balance.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "game/spawning/platform_check.h"

// Handed to posix_spawn so that each worker inherits this process's environment.
extern char** environ;

namespace duckrail {

namespace {

constexpr int kDefaultRuns = 20;
constexpr int kLevels = 8;
// Has to stay equal to the constant of the same name in app/autoplay_cli.cpp: a worker returns
// that one, and Balance compares the worker's exit code with this one.
constexpr int kEmptyLevelExit = 3;

// The exit code stays -1 when the pipe or the spawn fails, or when a signal ends the child, so
// such a run matches neither 0 nor kEmptyLevelExit and is counted as failed unless its output
// names an empty level.
struct ChildResult {
  int exitCode = -1;
  std::string output;
};

/// The environment variable a worker finds its parent's process id in: it ends with its parent.
constexpr char kParentEnv[] = "DUCKRAIL_BALANCE_PARENT";
/// Scratch folders of the workers' saves: "/tmp/duckrail-balance-<parent pid>-XXXXXX".
constexpr char kScratchPrefix[] = "duckrail-balance-";

/// The workers running now, so that a report that is stopped can end them before it removes
/// their scratch folder (where they may still be writing).
struct LiveWorkers {
  std::mutex mutex;
  std::set<pid_t> pids;
  bool stopping = false;

  static LiveWorkers& Get() {
    static LiveWorkers workers;
    return workers;
  }
  /// Ends every worker and waits until each is gone; no new one starts after.
  void EndAll() {
    std::vector<pid_t> ended;
    {
      std::lock_guard lock(mutex);
      stopping = true;
      for (pid_t pid : pids) {
        kill(pid, SIGKILL);
        ended.push_back(pid);
      }
    }
    // Reaped here or by the thread that started it; either way it is gone after.
    for (pid_t pid : ended) waitpid(pid, nullptr, 0);
  }
};

/// Runs a program with these arguments (no shell) and collects what it prints.
ChildResult RunChild(const std::vector<std::string>& args, char* const* environment) {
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
  int spawned = -1;
  LiveWorkers& live = LiveWorkers::Get();
  {
    std::lock_guard lock(live.mutex);
    if (!live.stopping) {
      spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment);
      if (spawned == 0) live.pids.insert(pid);
    }
  }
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
  std::lock_guard lock(live.mutex);
  live.pids.erase(pid);
  return result;
}

/// The last summary line of a worker's output.
std::optional<RunSummary> LastSummary(const std::string& output) {
  std::optional<RunSummary> found;
  std::size_t start = 0;
  while (start < output.size()) {
    // A last line without a newline ends at the text's size. For "a\nb" the pieces are 0-1 and
    // 2-3, then start becomes 4 and the loop ends.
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

/// The environment of the workers: this process's, and the parent's id.
class WorkerEnvironment {
 public:
  WorkerEnvironment() {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::string_view(*entry).rfind(std::string(kParentEnv) + "=", 0) != 0) {
        entries_.push_back(*entry);
      }
    }
    entries_.push_back(fmt::format("{}={}", kParentEnv, getpid()));
    for (std::string& entry : entries_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
  }
  char* const* Get() const { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

/// Removes the scratch folders that balance reports killed before their end left behind.
void RemoveStaleScratch() {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::directory_iterator it("/tmp", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kScratchPrefix, 0) != 0) continue;
    const int pid = std::atoi(name.c_str() + std::strlen(kScratchPrefix));
    // Its report is still running (or it is none of ours): leave it.
    if (pid <= 0 || kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code removeError;
    fs::remove_all(it->path(), removeError);
  }
}

/// While the report runs, an interrupt, a termination or a hang-up removes the scratch folder
/// before the report ends; the workers end with it (they follow their parent).
class ScratchGuard {
 public:
  explicit ScratchGuard(std::string folder) : folder_(std::move(folder)) {
    if (pipe(wake_) != 0) return;
    fcntl(wake_[1], F_SETFD, FD_CLOEXEC);
    fcntl(wake_[0], F_SETFD, FD_CLOEXEC);
    WakeEnd() = wake_[1];
    struct sigaction action {};
    action.sa_handler = [](int signal) {
      const unsigned char byte = static_cast<unsigned char>(signal);
      (void)!write(WakeEnd(), &byte, 1);
    };
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      sigaction(kSignals[i], &action, &previous_[i]);
    }
    watcher_ = std::thread([this] {
      unsigned char byte = 0;
      while (read(wake_[0], &byte, 1) < 0 && errno == EINTR) {
      }
      if (byte == 0) return;  // the report ended
      LiveWorkers::Get().EndAll();
      std::error_code ec;
      std::filesystem::remove_all(folder_, ec);
      // End as the signal would have ended us.
      signal(byte, SIG_DFL);
      raise(byte);
    });
  }
  ~ScratchGuard() {
    if (watcher_.joinable()) {
      const unsigned char done = 0;
      (void)!write(wake_[1], &done, 1);
      watcher_.join();
      for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &previous_[i], nullptr);
      }
      close(wake_[0]);
      close(wake_[1]);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  ScratchGuard(const ScratchGuard&) = delete;
  ScratchGuard& operator=(const ScratchGuard&) = delete;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  static int& WakeEnd() {
    static int end = -1;
    return end;
  }
  std::string folder_;
  int wake_[2] = {-1, -1};
  struct sigaction previous_[std::size(kSignals)]{};
  std::thread watcher_;
};

/// Checks that the report can be written into `out` before any run: false with the reason.
bool CheckOutputFolder(const std::filesystem::path& out, std::string& why) {
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) {
    why = ec.message();
    return false;
  }
  const std::filesystem::path probe = out / ".balance-probe";
  if (!WriteWholeFile(probe, "probe\n", why)) return false;
  std::filesystem::remove(probe, ec);
  return true;
}

}  // namespace

void FollowBalanceParent() {
  const char* parent = std::getenv(kParentEnv);
  if (parent == nullptr) return;
#ifndef __EMSCRIPTEN__  // the browser build starts no workers, so none ever gets here
  prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  // The parent may have ended before the line above.
  if (getppid() != std::atoi(parent)) _exit(1);
}

int AutoplayCli::Balance(const PlaySettings& settings) const {
  const int runs = runs_ > 0 ? runs_ : kDefaultRuns;
  const std::uint32_t firstSeed = settings.seed.value_or(1);
  RemoveStaleScratch();
  // More workers than the machine runs at once only wait on each other.
  const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  int jobs = jobs_ > 0 ? jobs_ : std::clamp(cores / 2, 1, 8);
  if (jobs > cores) {
    Log::Warning("balance: --jobs {} is more than this machine runs at once; using {}", jobs,
                 cores);
    jobs = cores;
  }
  // The report's folder is checked before hours of runs, not after.
  if (std::string why; !CheckOutputFolder(out_, why)) {
    Log::Error("balance: cannot write the report into {}: {}", out_, why);
    return 1;
  }
  std::error_code ec;
  std::string executable = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) executable = settings.executable;
  // Workers start from an empty save of their own, never the player's.
  std::string scratchTemplate = fmt::format("/tmp/{}{}-XXXXXX", kScratchPrefix, getpid());
  const char* scratch = mkdtemp(scratchTemplate.data());
  if (!scratch) {
    Log::Error("balance: cannot make a scratch directory: {}", std::strerror(errno));
    return 1;
  }
  const ScratchGuard guard(scratch);
  const WorkerEnvironment environment;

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
                    settings.runner.contentDir.string(), "--data-dir", scratch},
                   environment.Get());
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
  try {
    for (int i = 0; i < jobs; ++i) threads.emplace_back(worker);
  } catch (const std::system_error& e) {
    // The machine gives fewer threads than asked: the ones there do all the runs.
    Log::Warning("balance: only {} of {} workers could start ({})", threads.size(), jobs, e.what());
  }
  if (threads.empty()) {
    Log::Error("balance: no worker could start");
    return 1;
  }
  for (std::thread& t : threads) t.join();

  const std::vector<BalanceRow> rows = SumUp(levels);
  std::printf("balance: %d run(s) per level, human bot, seeds %u-%u\n%s", runs, firstSeed,
              firstSeed + static_cast<std::uint32_t>(runs) - 1, FormatBalanceTable(rows).c_str());
  const std::filesystem::path csv = std::filesystem::path(out_) / "balance.csv";
  const std::filesystem::path png = std::filesystem::path(out_) / "balance.png";
  std::string error;
  if (!WriteWholeFile(csv, FormatBalanceCsv(rows), error)) {
    Log::Error("balance: cannot write {}: {}", csv.string(), error);
    return 1;
  }
  if (!WritePng(png, DrawBalancePlot(rows), error)) {
    Log::Error("balance: {}", error);
    return 1;
  }
  std::printf("balance: wrote %s and %s\n", csv.string().c_str(), png.string().c_str());
  std::fflush(stdout);
  // A report of nothing but failed runs is no report.
  int played = 0;
  int failed = 0;
  for (const auto& [level, runs] : levels) {
    played += static_cast<int>(runs.runs.size());
    failed += runs.failed;
  }
  if (played == 0 && failed > 0) {
    Log::Error("balance: every run failed ({} of them); see the lines above", failed);
    return 1;
  }
  return 0;
}

}  // namespace duckrail
