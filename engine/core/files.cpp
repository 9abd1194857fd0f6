/*
 * Checks what a path names before use and writes whole files so that a reader meets the old
 * content or the new, not a half-written mix. WriteWholeFile first refuses a target that exists
 * but is no regular file, then fills a temporary file and renames it over the target. The first
 * failure is kept, skips the remaining steps up to the rename, and becomes the error text.
 */
#include "engine/core/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <cstdio>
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
      return ec ? "cannot be looked at: " + ec.message() : "is not a regular file";
  }
}

bool NothingAt(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found;
}

namespace {

std::string Reason(int error) {
  if (error == ENOSPC || error == EDQUOT) return "the disk is full";
  return std::strerror(error);
}

}  // namespace

bool WriteWholeFile(const std::filesystem::path& file, std::string_view bytes, std::string& error) {
  // A missing target is the one reason let through, since a first write creates it.
  if (const std::string reason = NotAFileReason(file);
      !reason.empty() && reason != "does not exist") {
    error = "it " + reason;
    return false;
  }
  // Kept in the target's own folder because rename cannot cross file systems. mkstemp replaces the
  // six X's in place, so the string then holds the real name.
  std::string temporary = file.string() + ".partial-XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    error = Reason(errno);
    return false;
  }
  int failure = 0;
  // write may take fewer bytes than asked: if 4 of 10 are taken, the next call sends 6 from offset
  // 4. An interrupted call is tried again, and empty input leaves an empty file.
  for (std::size_t written = 0; written < bytes.size() && failure == 0;) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      failure = errno;
    }
  }
  // Readable by others as a file the game writes is (mkstemp makes it private).
  if (failure == 0 && fchmod(fd, 0644) != 0) failure = errno;
  // The data reaches the disk before the name moves: a crash leaves the old file or the new.
  if (failure == 0 && fsync(fd) != 0) failure = errno;
  // Closes the descriptor even after a failure, but lets an earlier error keep its place as the
  // cause.
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0 && std::rename(temporary.c_str(), file.c_str()) != 0) failure = errno;
  if (failure != 0) {
    ::unlink(temporary.c_str());
    error = Reason(failure);
    return false;
  }
  return true;
}

}  // namespace duckrail
