// Handing addresses to the operating system: web pages in the browser, app links to their apps.
//
// Every opener checks the address first (`CheckUrl`): an address that is empty, longer than
// kMaxUrlLength, holds a control character, whitespace or a non-ASCII byte, starts with '-', or
// whose scheme is not in kAllowedUrlSchemes, or that names no host, is refused with one warning
// line, and nothing starts. Game code opens through the process-wide slot:
// `UrlOpener::Current().Open(url)`.
#pragma once

#include <array>
#include <atomic>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace duckrail {

/// Schemes the game opens: web pages and the social apps' profile links. Nothing else (mail
/// links with attachments, files, scripts) is ever handed on.
inline constexpr std::array<std::string_view, 4> kAllowedUrlSchemes = {"http", "https", "instagram",
                                                                       "twitter"};

/// The longest address an opener accepts.
inline constexpr size_t kMaxUrlLength = 4096;

/// Why `url` may not be opened, or an empty string when it may.
std::string CheckUrl(std::string_view url);

/// Something that opens addresses. `Open` checks; implementations only launch.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;

  /// Opens `url` if `CheckUrl` accepts it; a refusal is logged in one line. True when handed on.
  bool Open(std::string_view url);

  /// The opener the current run uses; the system opener unless another is installed.
  static UrlOpener& Current();
  /// Installs `opener` (not owned; it must outlive its time in the slot). Null puts back the
  /// system opener.
  static void SetCurrent(UrlOpener* opener);

 protected:
  /// Hands on an address that passed the check; true when that worked.
  virtual bool Launch(const std::string& url) = 0;
};

/// Opens addresses with the desktop's opener program (xdg-open on Linux, open on macOS), run
/// directly with the address as its one argument: no shell ever sees it. The child is reaped on
/// a background thread, so none is left behind as a zombie.
class SystemUrlOpener final : public UrlOpener {
 public:
  /// The opener program of this desktop.
  static const char* DefaultProgram();

  /// Uses `program`, looked up on PATH unless it holds a '/'.
  explicit SystemUrlOpener(std::string program = DefaultProgram()) : program_(std::move(program)) {}

  /// Opener processes started by any SystemUrlOpener and not yet reaped.
  static int RunningChildren() { return running_.load(); }

 protected:
  bool Launch(const std::string& url) override;

 private:
  std::string program_;
  static std::atomic<int> running_;
};

/// Records the addresses it is asked to open and starts nothing. For tests.
class RecordingUrlOpener final : public UrlOpener {
 public:
  /// The accepted addresses, oldest first.
  const std::vector<std::string>& Opened() const { return opened_; }
  /// Forgets the recorded addresses.
  void Clear() { opened_.clear(); }

 protected:
  bool Launch(const std::string& url) override;

 private:
  std::vector<std::string> opened_;
};

}  // namespace duckrail
