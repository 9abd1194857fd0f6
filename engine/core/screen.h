// The size of the screen in pixels, as cameras, the UI and input see it. The renderer keeps it
// equal to the window's drawable size, or to the portrait area of a letterboxed window (then
// `Origin` is where that area starts in the window); headless runs keep the size they were
// given (540×960 unless set), so screen maths behaves the same with or without a window.
#pragma once

#include <glm/glm.hpp>

namespace duckrail {

/// The screen the cameras draw to.
class Screen {
 public:
  /// Width in pixels.
  static int Width();
  /// Height in pixels.
  static int Height();
  /// Width and height in pixels.
  static glm::ivec2 Size();
  /// Sets the size (values below 1 become 1).
  static void SetSize(int width, int height);
  /// The screen's lower-left corner in the window's drawable pixels (y up); (0, 0) unless
  /// the window is letterboxed.
  static glm::ivec2 Origin();
  static void SetOrigin(int x, int y);
};

}  // namespace duckrail
