#include "app/log_routing.h"

#include <string>
#include <system_error>

#include "engine/core/log.h"

namespace duckrail {
namespace {

// Names tried for the previous run's log before it is given up (the new log starts afresh).
constexpr int kKeptNames = 4;

}  // namespace

std::filesystem::path RouteLog(bool toFile, bool quiet, const std::filesystem::path& dataDir,
                               std::string_view fileName, bool verbose) {
  Log::SetEcho(!quiet);
  Log::SetEchoLevel(toFile && !verbose ? LogLevel::Warning : LogLevel::Info);
  if (!toFile) return {};

  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  const fs::path file = dataDir / fileName;
  // The previous run's log is kept with ".1" added, or when something that is no file of ours
  // sits under that name, under the next free number.
  if (fs::is_regular_file(file, ec)) {
    for (int n = 1; n <= kKeptNames; ++n) {
      fs::path previous = file;
      previous += "." + std::to_string(n);
      const auto type = fs::symlink_status(previous, ec).type();
      if (type != fs::file_type::regular && type != fs::file_type::not_found) continue;
      fs::rename(file, previous, ec);
      if (!ec) break;
    }
  }
  std::string error;
  if (!Log::SetFile(file.string(), error)) {
    // Nowhere to keep the log: the terminal gets every line instead.
    Log::SetEchoLevel(LogLevel::Info);
    Log::Warning("log: {}; printing the log here instead", error);
    return {};
  }
  return file;
}

}  // namespace duckrail
