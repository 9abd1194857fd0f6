// Texts: a string drawn in the rect with a size, colour, alignment and an optional outline.
//
// With `richText`, links are written in the string as <link="id">shown words</link> (the id
// may also be unquoted); the tags do not show, and LinkAt reports which link's words lie
// under a screen point. Other tags show as written. Lines break at '\n' and, with `wrap`, at
// spaces where a line would grow wider than the rect; a word longer than the rect overflows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/graphic.h"

namespace duckrail {

/// Where the lines sit in the rect.
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

/// A link of a text: its id and the byte range of its words in the shown string.
struct TextLink {
  std::string id;
  std::size_t begin = 0;
  std::size_t end = 0;
};

/// A string with its markup taken out.
struct ParsedText {
  std::string plain;
  std::vector<TextLink> links;
};

/// Takes the link tags out of `markup`.
ParsedText ParseTextMarkup(std::string_view markup);

/// One laid-out line, in the rect's own space.
struct TextLine {
  /// The line's bytes [begin, end) of the shown string.
  std::size_t begin = 0;
  std::size_t end = 0;
  /// Left end of the line and its top, in canvas units.
  glm::vec2 topLeft{0.0f};
  /// Width in canvas units.
  float width = 0.0f;
};

/// A text laid out for one frame.
struct TextLayout {
  /// The pixel size the glyphs are rasterised at.
  int pixelSize = 0;
  /// Screen pixels per canvas unit.
  float pixelsPerUnit = 1.0f;
  /// Distance between line tops, in canvas units.
  float lineHeight = 0.0f;
  std::vector<TextLine> lines;
};

/// A text widget.
class Text final : public Graphic {
 public:
  /// What it shows (with link markup when `richText`).
  std::string text;
  /// Em size in canvas units.
  float fontSize = 40.0f;
  /// The bold face.
  bool bold = false;
  /// Where the lines sit in the rect.
  TextAnchor alignment = TextAnchor::MiddleCenter;
  /// Breaks lines that would grow wider than the rect.
  bool wrap = true;
  /// Reads link markup.
  bool richText = true;
  /// Multiplies the distance between lines.
  float lineSpacing = 1.0f;
  /// Outline thickness in canvas units (0 = none).
  float outlineWidth = 0.0f;
  /// Outline colour.
  glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};

  /// The shown string (markup taken out).
  std::string PlainText() const { return Parsed().plain; }
  /// The links of the text.
  std::vector<TextLink> Links() const { return Parsed().links; }
  /// The id of the link whose words lie under the screen point, if any.
  std::optional<std::string> LinkAt(glm::vec2 screenPoint) const;
  /// The boxes (in the rect's own space) covering the words of link `index`.
  std::vector<UiBox> LinkBoxes(std::size_t index, const RectFrame& frame) const;
  /// Lays the text out for a frame of its rect.
  TextLayout Layout(const RectFrame& frame) const;

  void Paint(UiPainter& painter, const RectFrame& frame) const override;

 private:
  const ParsedText& Parsed() const;

  mutable std::string parsedFrom_;
  mutable bool parsedRich_ = false;
  mutable bool parsedOnce_ = false;
  mutable ParsedText parsed_;
  // Cached line breaks (widths in pixels) and what they were made for.
  mutable std::vector<TextLine> breaks_;
  mutable std::string breaksText_;
  mutable int breaksPixelSize_ = 0;
  mutable int breaksWidth_ = 0;
  mutable bool breaksWrap_ = false;
  mutable bool breaksBold_ = false;
  mutable bool breaksValid_ = false;
};

}  // namespace duckrail
