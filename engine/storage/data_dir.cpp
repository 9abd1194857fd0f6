#include "engine/storage/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace duckrail {
namespace {

// An environment variable's value, or empty when unset.
std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

std::filesystem::path HomeDir() {
  if (std::string_view home = Env("HOME"); !home.empty()) return std::filesystem::path(home);
  // No $HOME (a bare service environment): ask the password database.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
    return std::filesystem::path(found->pw_dir);
  }
  // Nothing else to go on: the working directory, or (when even that is gone) the system's
  // temporary one, so that the game still starts.
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec);
  if (!ec) return here;
  here = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path("/tmp") : here;
}

std::filesystem::path ChooseDataDir(std::string_view cliOverride) {
  if (!cliOverride.empty()) return std::filesystem::path(cliOverride);
  if (std::string_view dir = Env(kDataDirEnv); !dir.empty()) {
    return std::filesystem::path(dir);
  }
  if (std::string_view xdg = Env("XDG_DATA_HOME"); !xdg.empty()) {
    std::filesystem::path xdgPath(xdg);
    if (xdgPath.is_absolute()) return xdgPath / "duckrail";
  }
  return HomeDir() / ".local" / "share" / "duckrail";
}

}  // namespace

std::filesystem::path ResolveDataDir(std::string_view cliOverride) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::absolute(ChooseDataDir(cliOverride), ec);
  if (ec) dir = ChooseDataDir(cliOverride);
  dir = dir.lexically_normal();
  if (!dir.has_filename() && dir.has_parent_path() && dir != dir.root_path()) {
    dir = dir.parent_path();  // "/a/b/" -> "/a/b"
  }
  // Failure here is not fatal: opening a store in the directory reports it once.
  std::filesystem::create_directories(dir, ec);
  return dir;
}

}  // namespace duckrail
