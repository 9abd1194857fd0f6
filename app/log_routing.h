// Where the game's log lines go. Headless, screenshot and validate runs print every line on
// the terminal. A game in a window, and the bot's sessions, keep the terminal for warnings and
// errors (results go to stdout on their own) and write every line to a file in the data
// directory, `duckrail.log` or `autoplay.log`, the previous run's kept with ".1" added (the next
// free number when something else sits under that name). A log that cannot be written says so
// once and the terminal gets every line. `--verbose` prints every line on the terminal too (a
// bot's session then writes no file); `--quiet` prints no log line at all (the log file still
// gets them all).
#pragma once

#include <filesystem>
#include <string_view>

namespace duckrail {

/// The game's own log file, and the bot sessions'.
inline constexpr std::string_view kGameLogFile = "duckrail.log";
inline constexpr std::string_view kSessionLogFile = "autoplay.log";

/// Routes the log; with `toFile` every line also goes to `fileName` in `dataDir`. Returns the
/// log file's path (empty when there is none).
std::filesystem::path RouteLog(bool toFile, bool quiet, const std::filesystem::path& dataDir,
                               std::string_view fileName = kGameLogFile, bool verbose = false);

}  // namespace duckrail
