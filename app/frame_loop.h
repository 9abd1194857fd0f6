// The loop that runs the game's frames, one implementation per platform. On the desktop it is a
// plain loop that returns when the frames are done. In the browser each frame is one call from
// the page's display refresh, and the call that starts the loop returns to the page at once:
// whatever a frame uses must be owned by `frame` itself, never by the caller's stack.
#pragma once

#include <functional>
#include <string>

namespace duckrail {

/// Runs `frame` once a frame until it returns false.
void RunFrameLoop(std::function<bool()> frame);

/// True where the platform paces the loop to the display (the browser); the game's own pacing
/// (vsync probe, limiter) is then left out.
bool FrameLoopPacedByDisplay();

/// What the game is doing, one line, for the page's scripts and tests to read
/// (`Module._duckrail_state()` in the browser; unused on the desktop, where the session's lines
/// in the log say the same when the window closes).
void SetStateProbe(std::function<std::string()> probe);

}  // namespace duckrail
