/*
 * Picks the content tree by probing a fixed list of places for the scene build list, with the
 * running executable's own location tried before the working directory.
 */
#include "app/content_location.h"

#include <system_error>
#include <vector>

namespace duckrail {
namespace {

std::filesystem::path ExecutableDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // An empty path tells FindContentDir to skip both places derived from the executable.
  return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

std::filesystem::path FindContentDir(const std::string& requested) {
  namespace fs = std::filesystem;
  if (!requested.empty()) return requested;
  std::vector<fs::path> places;
  if (const fs::path bin = ExecutableDir(); !bin.empty()) {
    places.push_back(bin / "content");
    places.push_back(bin.parent_path() / "share" / "duckrail" / "content");
  }
  places.emplace_back("content");
  for (const fs::path& place : places) {
    // With an error code, a place that cannot be examined counts as unsuitable instead of
    // throwing.
    std::error_code ec;
    if (fs::is_regular_file(place / "scenes" / "build.json", ec)) return place;
  }
  return "content";
}

}  // namespace duckrail
