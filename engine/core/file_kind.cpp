/*
 * Asks the file system what a path names without opening it: NotAFileReason follows links and
 * words the answer for a message, while NothingAt looks at the link itself.
 */
#include "engine/core/file_kind.h"

#include <system_error>

namespace duckrail {

std::string NotAFileReason(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  switch (status.type()) {
    case fs::file_type::regular:
      return {};
    case fs::file_type::not_found:
      return "does not exist";
    case fs::file_type::directory:
      return "is a folder, not a file";
    case fs::file_type::fifo:
      return "is a named pipe, not a file";
    case fs::file_type::socket:
      return "is a socket, not a file";
    case fs::file_type::block:
    case fs::file_type::character:
      return "is a device, not a file";
    default:
      // The error_code overload reports a failed look-up in ec instead of throwing, so it ends
      // here as a message.
      return ec ? "cannot be looked at: " + ec.message() : "is not a regular file";
  }
}

bool NothingAt(const std::filesystem::path& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as something there.
  return std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found;
}

}  // namespace duckrail
