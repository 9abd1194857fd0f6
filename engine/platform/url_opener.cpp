/*
 * Decides whether an address may be opened and keeps the opener that the current run uses. `Open`
 * is the gate: it runs `CheckUrl`, logs a refusal, and calls the virtual `Launch` only when no
 * problem was found, so launchers can rely on the check. `CheckUrl` goes from cheap tests of the
 * raw bytes to the scheme and then the host, and returns the first problem it meets.
 */
#include "engine/platform/url_opener.h"

#include <cstring>

#include "engine/core/log.h"
#include "engine/core/run_state.h"

namespace duckrail {
namespace {

// How much of a refused address goes into the log line.
constexpr size_t kLoggedUrlLength = 120;

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSchemeChar(char c) {
  return IsAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = Lower(c);
  return lower;
}

bool Contains(const auto& list, std::string_view item) {
  for (std::string_view entry : list) {
    if (entry == item) return true;
  }
  return false;
}

}  // namespace

std::string CheckUrl(std::string_view url) {
  if (url.empty()) return "the address is empty";
  if (url.size() > kMaxUrlLength) return "the address is too long";
  // The scheme test would refuse this as well, but a leading '-' could be read as an option by an
  // opener program, so it gets its own reason.
  if (url.front() == '-') return "the address starts with '-'";
  for (char ch : url) {
    // Where char is signed, bytes from 0x80 up are negative and would be reported as control
    // characters without the cast.
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) return "the address holds a control character";
    if (c == ' ') return "the address holds whitespace";
    if (c >= 0x80) return "the address holds a non-ASCII byte (percent-encode it)";
  }
  size_t colon = url.find(':');
  std::string_view scheme =
      colon == std::string_view::npos ? std::string_view() : url.substr(0, colon);
  // Without a colon the scheme is empty and refused here. "localhost:80" does pass as well formed,
  // with the scheme "localhost", and fails the list below.
  bool wellFormed = !scheme.empty() && IsAlpha(scheme.front());
  for (char c : scheme) wellFormed = wellFormed && IsSchemeChar(c);
  if (!wellFormed) return "the address has no scheme";
  std::string lowerScheme = LowerCase(scheme);
  if (!Contains(kAllowedUrlSchemes, lowerScheme)) {
    return "the scheme \"" + lowerScheme + "\" is not one the game opens";
  }
  // Every scheme the game opens is hierarchical: "//", then a host (after any user part,
  // before any port, path, query or fragment).
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return "the address has no \"//\" after its scheme";
  std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
  // The last '@' ends the user part: "a@b@h" names the host "h".
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority.substr(0, authority.find(':'));
  if (host.empty()) return "the address names no host";
  return {};
}

bool UrlOpener::Open(std::string_view url) {
  std::string problem = CheckUrl(url);
  if (!problem.empty()) {
    // The refused text may hold control characters; `{:?}` escapes them, which keeps the warning
    // on one line.
    std::string_view shown = url.substr(0, kLoggedUrlLength);
    Log::Warning("Refused to open address {:?}{}: {}", shown,
                 shown.size() < url.size() ? "..." : "", problem);
    return false;
  }
  return Launch(std::string(url));
}

UrlOpener& UrlOpener::Current() {
  return RunState::Current().Get<CurrentService<UrlOpener>>().Get(
      [] { return std::make_unique<SystemUrlOpener>(); });
}

void UrlOpener::SetCurrent(UrlOpener* opener) {
  RunState::Current().Get<CurrentService<UrlOpener>>().Install(opener);
}

bool RecordingUrlOpener::Launch(const std::string& url) {
  opened_.push_back(url);
  return true;
}

}  // namespace duckrail
