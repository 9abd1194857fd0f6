// The browser's system opener: the page opens the address in a new tab, cut off from the game's
// page (no opener, no referrer).
#include <emscripten.h>

#include "engine/core/log.h"
#include "engine/platform/url_opener.h"

// The address has passed CheckUrl: printable ASCII with an allowed scheme and a host.
EM_JS(int, OpenTab, (const char* url), {
  try {
    // With noopener the browser hands back no window, whether or not it opened one.
    window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
    return 1;
  } catch (e) {
    return 0;
  }
});

namespace duckrail {

std::atomic<int> SystemUrlOpener::running_{0};

const char* SystemUrlOpener::DefaultProgram() {
  return "window.open";
}

bool SystemUrlOpener::Launch(const std::string& url) {
  const bool opened = OpenTab(url.c_str()) != 0;
  if (!opened) {
    Log::Warning("The page could not open an address (the browser refused it)");
    return false;
  }
  return true;
}

}  // namespace duckrail
