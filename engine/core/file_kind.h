// What a path names, looked at before it is opened: opening a named pipe blocks until someone
// writes to it, and a folder or a device is no file to read a game's data from.
#pragma once

#include <filesystem>
#include <string>

namespace duckrail {

/// Empty when `path` names a regular file (following links); else why it cannot be read as one,
/// for a message: "does not exist", "is a folder", "is a named pipe, not a file", ...
std::string NotAFileReason(const std::filesystem::path& path);

/// True when nothing is at `path` (not even a dangling link), so a missing optional file can be
/// told from one that is there but of the wrong kind.
bool NothingAt(const std::filesystem::path& path);

}  // namespace duckrail
