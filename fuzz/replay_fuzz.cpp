// Fuzz target: one replay file. What the reader accepts must write back to a text that reads
// back to the same replay, bit for bit (the replay is the proof of a session).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "autoplay/replay.h"

using namespace duckrail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Replay replay;
  std::string error;
  if (!ParseReplay(text, replay, error)) {
    if (error.empty() || error.find('\n') != std::string::npos) __builtin_trap();
    return 0;
  }
  const std::string written = FormatReplay(replay);
  Replay again;
  if (!ParseReplay(written, again, error)) __builtin_trap();
  if (FormatReplay(again) != written) __builtin_trap();
  return 0;
}
