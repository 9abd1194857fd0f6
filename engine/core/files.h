// Files the game reads and writes. What a path names is looked at before it is opened: opening
// a named pipe blocks until someone writes to it, and a folder or a device is no file to read a
// game's data from. Files the game writes whole are written beside their place and moved over
// it only once every byte is on the disk, so a failed write leaves the old file as it was.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace duckrail {

/// Empty when `path` names a regular file (following links); else why it cannot be read as one,
/// for a message: "does not exist", "is a folder", "is a named pipe, not a file", ...
std::string NotAFileReason(const std::filesystem::path& path);

/// True when nothing is at `path` (not even a dangling link), so a missing optional file can be
/// told from one that is there but of the wrong kind.
bool NothingAt(const std::filesystem::path& path);

/// Writes `bytes` as the whole of `file`: every write, the flush and the close are checked, and
/// the old file (if any) is replaced only once all of it is written. False with a one-line
/// reason in `error` ("the disk is full", ...) when it could not be written.
bool WriteWholeFile(const std::filesystem::path& file, std::string_view bytes, std::string& error);

}  // namespace duckrail
