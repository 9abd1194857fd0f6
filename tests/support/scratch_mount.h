// A small file system of its own for a test: a tmpfs of a given size mounted on a fresh folder,
// to make a full disk or a read-only one for real. Mounting needs root (as in CI); where it
// cannot be done, `Mounted()` is false with the reason in `Why()` and the test skips.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace duckrail::testing {

class ScratchMount {
 public:
  explicit ScratchMount(std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    if (mount("duckrail-test", folder_.Path().c_str(), "tmpfs", 0, options.c_str()) != 0) {
      why_ = std::string("cannot mount a scratch file system here: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~ScratchMount() {
    if (mounted_) umount2(folder_.Path().c_str(), MNT_DETACH);
  }
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  const std::filesystem::path& Path() const { return folder_.Path(); }

  /// Makes the whole file system read-only (true) or writable again (false).
  bool SetReadOnly(bool readOnly) {
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return mount("duckrail-test", folder_.Path().c_str(), "tmpfs", flags, nullptr) == 0;
  }

  /// Fills what is left of the space with one file, "filler"; `Free()` removes it.
  void Fill() {
    const int fd = ::open((folder_.Path() / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    const std::string block(4096, 'f');
    for (std::size_t size = block.size(); size > 0; size /= 2) {
      while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
      }
    }
    ::close(fd);
  }
  void Free() {
    std::error_code ec;
    std::filesystem::remove(folder_.Path() / "filler", ec);
  }

 private:
  TempDir folder_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace duckrail::testing
