#include "engine/audio/driver_messages.h"

namespace duckrail {

// The browser's sound says nothing of its own.
void QuietDriverMessages() {}

}  // namespace duckrail
