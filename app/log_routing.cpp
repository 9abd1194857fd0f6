#include "app/log_routing.h"

#include <string>
#include <system_error>

#include "engine/core/log.h"

namespace duckrail {

std::filesystem::path RouteLog(bool toFile, bool quiet, const std::filesystem::path& dataDir,
                               std::string_view fileName, bool verbose) {
  Log::SetEcho(!quiet);
  Log::SetEchoLevel(toFile && !verbose ? LogLevel::Warning : LogLevel::Info);
  if (!toFile) return {};

  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  const fs::path file = dataDir / fileName;
  fs::path previous = file;
  previous += ".1";
  if (fs::exists(file, ec)) fs::rename(file, previous, ec);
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
