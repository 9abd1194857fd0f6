/*
 * Sends each log line to the live captures, then to the log file if one is open, then to the
 * terminal if echo and its level allow. The Log calls and the captures meet in one shared
 * LogState, and every line passes through LogSink::Write, which adds the prefix. If the file
 * fails, it is dropped and logging carries on without it. Required builds on this to report a
 * missing reference once per place in the code, remembering those places in a separate set under a
 * mutex.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>

namespace duckrail {
namespace {

struct LogState {
  bool echo = true;
  LogLevel echoLevel = LogLevel::Info;
  std::FILE* file = nullptr;
  std::string fileName;
  // Borrowed pointers: each capture adds itself when made and takes itself out when destroyed.
  std::vector<LogCapture*> captures;

  ~LogState() {
    if (file) std::fclose(file);
  }
};

// Built on first use, so a line logged during another file's static initialisation still finds a
// ready state.
LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

struct LogSink {
  static void Write(LogLevel level, std::string_view line);
};

void LogSink::Write(LogLevel level, std::string_view line) {
  std::string text;
  switch (level) {
    case LogLevel::Info:
      text = std::string(line);
      break;
    case LogLevel::Warning:
      text = "warning: " + std::string(line);
      break;
    case LogLevel::Error:
      text = "error: " + std::string(line);
      break;
  }
  LogState& state = State();
  // Captures come before the echo checks, so they receive lines that the terminal is set to hide.
  for (LogCapture* capture : state.captures) capture->lines_.push_back(text);
  if (state.file) {
    // The flush makes a full disk show up at the line that hit it, rather than later when the
    // buffer empties.
    const bool written = std::fwrite(text.data(), 1, text.size(), state.file) == text.size() &&
                         std::fputc('\n', state.file) != EOF && std::fflush(state.file) == 0;
    if (!written) {
      // Said once, then the log goes on where it can: the terminal and the captures.
      const int error = errno;
      // errno is saved before this call, which may change it. The pointer must be null before the
      // nested Write below, or that call would try the closed file again.
      std::fclose(state.file);
      state.file = nullptr;
      const std::string why =
          error == ENOSPC || error == EDQUOT ? "the disk is full" : std::strerror(error);
      Write(LogLevel::Warning, "log: cannot write " + state.fileName + " (" + why +
                                   "); the log goes on here from now on");
      // Lowered before the echo check below, so with echo on even an Info line that the file
      // refused is printed.
      if (state.echoLevel > LogLevel::Info) state.echoLevel = LogLevel::Info;
    }
  }
  if (state.echo && level >= state.echoLevel) {
    std::FILE* out = level == LogLevel::Info ? stdout : stderr;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fputc('\n', out);
    if (level != LogLevel::Info) std::fflush(out);
  }
}

void Log::Info(std::string_view line) {
  LogSink::Write(LogLevel::Info, line);
}
void Log::Warning(std::string_view line) {
  LogSink::Write(LogLevel::Warning, line);
}
void Log::Error(std::string_view line) {
  LogSink::Write(LogLevel::Error, line);
}
// The dots come on top of max: "abcdef" with max 4 gives "abcd...", seven bytes.
std::string Shorten(std::string_view text, std::size_t max) {
  if (text.size() <= max) return std::string(text);
  return std::string(text.substr(0, max)) + "...";
}

void Log::SetEcho(bool echo) {
  State().echo = echo;
}
void Log::SetEchoLevel(LogLevel lowest) {
  State().echoLevel = lowest;
}
bool Log::SetFile(const std::string& file, std::string& error) {
  LogState& state = State();
  // The old file is closed before the new path is checked, so a refused path leaves no log file
  // open.
  if (state.file) std::fclose(state.file);
  state.file = nullptr;
  if (file.empty()) return true;
  // Whatever is under the name must be a plain file: opening a pipe would block the game.
  std::error_code ec;
  const auto type = std::filesystem::status(file, ec).type();
  if (type != std::filesystem::file_type::regular &&
      type != std::filesystem::file_type::not_found) {
    error = "cannot open " + file + ": it is not a plain file";
    return false;
  }
  // Each run's log starts afresh (the caller keeps the previous one under another name).
  state.file = std::fopen(file.c_str(), "w");
  if (!state.file) {
    error = std::string("cannot open ") + file + ": " + std::strerror(errno);
    return false;
  }
  // Kept for the warning that Write gives if this file fails later.
  state.fileName = file;
  return true;
}

LogCapture::LogCapture() {
  State().captures.push_back(this);
}

// Removes by address, so captures may end in any order.
LogCapture::~LogCapture() {
  auto& captures = State().captures;
  captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
}

bool LogCapture::Contains(std::string_view line) const {
  return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

bool LogCapture::ContainsFragment(std::string_view fragment) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

int LogCapture::Count(std::string_view line) const {
  return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
}

namespace {

struct RequiredReports {
  std::mutex mutex;
  std::set<std::pair<std::string, std::uint_least32_t>> sites;
};

RequiredReports& Reports() {
  static RequiredReports reports;
  return reports;
}

}  // namespace

bool Required(bool present, std::string_view what, CodePlace where) {
  if (present) return true;
  RequiredReports& reports = Reports();
  {
    std::lock_guard<std::mutex> lock(reports.mutex);
    // emplace reports false when this file and line are already in the set: the caller still gets
    // false, but nothing is logged. The lock ends with this block, before the logging.
    if (!reports.sites.emplace(where.file, where.line).second) return false;
  }
  // The file from the source tree's root ("game/player/simple_gun.cpp"), not the build path.
  std::string file = std::filesystem::path(where.file).lexically_normal().generic_string();
  // npos is the largest value, so min settles on the leftmost of the roots found. In
  // "/b/game/engine/x.cpp", "/engine/" is at 7 and "/game/" at 2, so start is 2 and
  // "game/engine/x.cpp" remains. A path with none of the roots stays whole.
  std::size_t start = std::string::npos;
  for (const char* root : {"/engine/", "/game/", "/autoplay/", "/app/", "/tests/", "/bench/"}) {
    if (const auto at = file.rfind(root); at != std::string::npos) start = std::min(start, at);
  }
  if (start != std::string::npos) file.erase(0, start + 1);
  Log::Error("{}:{}: {} is missing", file, where.line, what);
  return false;
}

void ForgetRequiredReports() {
  RequiredReports& reports = Reports();
  std::lock_guard<std::mutex> lock(reports.mutex);
  reports.sites.clear();
}

}  // namespace duckrail
