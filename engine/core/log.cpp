#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>

namespace duckrail {
namespace {

struct LogState {
  bool echo = true;
  std::vector<LogCapture*> captures;
};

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
  for (LogCapture* capture : state.captures) capture->lines_.push_back(text);
  if (state.echo) {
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
std::string Shorten(std::string_view text, std::size_t max) {
  if (text.size() <= max) return std::string(text);
  return std::string(text.substr(0, max)) + "...";
}

void Log::SetEcho(bool echo) {
  State().echo = echo;
}

LogCapture::LogCapture() {
  State().captures.push_back(this);
}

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

}  // namespace duckrail
