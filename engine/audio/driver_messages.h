// Keeps the sound driver's own messages off the terminal while SDL looks for a device.
#pragma once

namespace duckrail {

/// Called before the sound device is opened; idempotent.
void QuietDriverMessages();

}  // namespace duckrail
