// Glyph rasterising for texts (SDL2_ttf with the DejaVu Sans faces). Works without a window.
//
// Sizes are in pixels (the em size). Strings are rasterised white on transparent, so a text
// tints them with its colour; rasters are cached by string, size, face and outline.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/ui/ui_paint.h"

namespace duckrail {

/// The fonts of the UI.
class Fonts {
 public:
  /// Uses other font files (before the first text is measured or drawn).
  static void SetFontFiles(std::string regular, std::string bold);
  /// True when the fonts can be opened (the first failure logs one line).
  static bool Available();
  /// The width in pixels of a UTF-8 string (0 when the fonts are missing).
  static int MeasureWidth(std::string_view utf8, int pixelSize, bool bold = false);
  /// The height in pixels of a rasterised line.
  static int LineHeight(int pixelSize, bool bold = false);
  /// The recommended distance in pixels between baselines.
  static int LineSkip(int pixelSize, bool bold = false);
  /// The string rasterised white on transparent: MeasureWidth × LineHeight pixels, or with an
  /// outline of `outline` pixels (the outline alone) 2 × outline larger each way. Null for an
  /// empty string or missing fonts.
  static UiBitmapRef Raster(std::string_view utf8, int pixelSize, bool bold = false,
                            int outline = 0);
  /// How many rasters the cache holds.
  static std::size_t CachedRasters();
  /// Drops every cached raster and open face.
  static void ClearCache();
};

}  // namespace duckrail
