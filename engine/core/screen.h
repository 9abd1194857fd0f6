// The size of the screen (the window's drawable area, or the headless view) in pixels.
#pragma once

namespace duckrail {

/// Screen size; the window sets it, headless runs keep the portrait default 540×960.
class Screen {
 public:
  static int Width();
  static int Height();
  static void SetSize(int width, int height);
};

}  // namespace duckrail
