// Where the game keeps its files on this machine.
#pragma once

#include <filesystem>
#include <string_view>

namespace duckrail {

/// Environment variable that overrides the data directory (below the command-line option).
inline constexpr char kDataDirEnv[] = "DUCKRAIL_DATA_DIR";

/// The game's data directory, created if missing. In order: `cliOverride` (the `--data-dir`
/// value) when non-empty, else $DUCKRAIL_DATA_DIR, else $XDG_DATA_HOME/duckrail, else
/// ~/.local/share/duckrail. Empty variables count as unset and a relative $XDG_DATA_HOME is
/// ignored, as the XDG rules ask. The result is absolute. A directory that cannot be created is
/// still returned: the stores opened in it then fall back to memory and say so in the log.
std::filesystem::path ResolveDataDir(std::string_view cliOverride = {});

}  // namespace duckrail
