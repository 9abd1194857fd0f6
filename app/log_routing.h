// Where the game's log lines go. Headless, screenshot and validate runs print every line on
// the terminal; a game in a window keeps the terminal for warnings and errors and writes every
// line to `duckrail.log` in the data directory, the previous run's log kept as
// `duckrail.log.1` (the next free number when something else sits under that name). A log that
// cannot be written says so once and the terminal gets every line. `--quiet` prints nothing on the
// terminal (the log file still gets it all).
#pragma once

#include <filesystem>

namespace duckrail {

/// Routes the log; `dataDir` is used only for a windowed game. Returns the log file's path
/// (empty when there is none).
std::filesystem::path RouteLog(bool windowed, bool quiet, const std::filesystem::path& dataDir);

}  // namespace duckrail
