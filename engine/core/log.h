// The engine log: plain lines, to stdout by default. Tests capture lines to assert on them.
#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace duckrail {

struct LogSink;

/// Severity of a log line; only the prefix of the printed line depends on it.
enum class LogLevel { Info, Warning, Error };

/// The engine-wide log. Lines are written whole; keys and secrets never go in.
class Log {
 public:
  /// Writes an information line exactly as given (the game's own lines carry no prefix).
  static void Info(std::string_view line);
  /// Writes a warning line, prefixed "warning: ".
  static void Warning(std::string_view line);
  /// Writes an error line, prefixed "error: ".
  static void Error(std::string_view line);

  template <typename... Args>
  static void Info(fmt::format_string<Args...> f, Args&&... args) {
    Info(std::string_view(fmt::format(f, std::forward<Args>(args)...)));
  }
  template <typename... Args>
  static void Warning(fmt::format_string<Args...> f, Args&&... args) {
    Warning(std::string_view(fmt::format(f, std::forward<Args>(args)...)));
  }
  template <typename... Args>
  static void Error(fmt::format_string<Args...> f, Args&&... args) {
    Error(std::string_view(fmt::format(f, std::forward<Args>(args)...)));
  }

  /// Turns printing to stdout/stderr on or off (captures still receive lines).
  static void SetEcho(bool echo);
  /// Prints only lines of `lowest` severity and above (Info: every line, the default).
  static void SetEchoLevel(LogLevel lowest);
  /// Also writes every line to `file` (started afresh, each line flushed); an empty path closes
  /// the file. False with `error` set when it cannot be opened or is no plain file. A write that
  /// fails later (a full disk) closes the file with one warning, and the terminal then gets
  /// every line.
  static bool SetFile(const std::string& file, std::string& error);
};

/// `text` fit for a log or fault line: at most `max` characters, cut short with "..." (a value
/// from a save or a content file can be as long as the file).
std::string Shorten(std::string_view text, std::size_t max = 80);

/// The guard of a reference the content must set (a gun's view point, a platform's points):
/// when it is missing, one error line names the place in the code ("file:line: what is
/// missing"), once per place however often it runs, and the caller returns. Returns `present`:
///   if (!Required(viewPoint, "the gun's view point")) return;
/// A place in the code, taken where the call is written (clang 14's library has no
/// std::source_location; both compilers have these builtins).
struct CodePlace {
  const char* file = "";
  unsigned line = 0;
  static constexpr CodePlace Here(const char* file = __builtin_FILE(),
                                  unsigned line = __builtin_LINE()) {
    return CodePlace{file, line};
  }
};
bool Required(bool present, std::string_view what, CodePlace where = CodePlace::Here());
template <typename T>
requires(!std::is_same_v<T, bool>) bool Required(const T& value, std::string_view what,
                                                 CodePlace where = CodePlace::Here()) {
  return Required(static_cast<bool>(value), what, where);
}
/// Forgets which places have reported, so that the next run reports them again.
void ForgetRequiredReports();

/// Collects every log line written while it lives (nesting allowed). For tests.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  /// The lines as printed, prefixes included, in order.
  const std::vector<std::string>& Lines() const { return lines_; }
  /// True when some line equals `line` exactly.
  bool Contains(std::string_view line) const;
  /// True when some line contains `fragment`.
  bool ContainsFragment(std::string_view fragment) const;
  /// How many lines equal `line` exactly.
  int Count(std::string_view line) const;
  void Clear() { lines_.clear(); }

 private:
  friend struct LogSink;
  std::vector<std::string> lines_;
};

}  // namespace duckrail
