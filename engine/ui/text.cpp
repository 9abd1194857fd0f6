/*
 * Strips link markup from a string, breaks it into lines, places them in a rect and paints them,
 * and finds the link under a screen point. Parsed gives the shown string, Layout breaks and
 * positions it, and both Paint and LinkBoxes work from that layout, so hit boxes follow the drawn
 * lines. Byte offsets in links and lines all refer to the shown string, not the markup. Text is
 * measured in whole pixels and converted to canvas units by pixelsPerUnit. Parsing and line
 * breaking are cached in mutable members, which const calls may rewrite.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/font.h"

namespace duckrail {
namespace {

constexpr std::string_view kLinkOpen = "<link=";
constexpr std::string_view kLinkClose = "</link>";

// Parses the id and the end of an opening tag at `pos` (which starts with "<link=").
bool ReadLinkTag(std::string_view s, std::size_t pos, std::string& id, std::size_t& after) {
  std::size_t i = pos + kLinkOpen.size();
  if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
    const char quote = s[i];
    const std::size_t close = s.find(quote, i + 1);
    // The closing quote must be followed at once by '>'; otherwise the tag is refused and the
    // parser copies it as plain text.
    if (close == std::string_view::npos || close + 1 >= s.size() || s[close + 1] != '>')
      return false;
    id = std::string(s.substr(i + 1, close - i - 1));
    // For <link="a"> at position 0 the quotes are at 6 and 8, so the id is "a" and reading goes on
    // at 10.
    after = close + 2;
    return true;
  }
  const std::size_t close = s.find('>', i);
  if (close == std::string_view::npos) return false;
  id = std::string(s.substr(i, close - i));
  after = close + 1;
  return true;
}

int PixelSize(float fontSize, float pixelsPerUnit) {
  return std::max(1, static_cast<int>(std::lround(fontSize * pixelsPerUnit)));
}

float PixelsPerUnit(const RectFrame& frame) {
  // The length of the y column is the vertical scale even when the rect is rotated; a scale of
  // zero becomes 1 because callers divide by the result.
  const float sy = glm::length(glm::vec2(frame.toScreen[1]));
  return sy > 0.0f ? sy : 1.0f;
}

/// Measures the bytes [begin, end) of one string at one font size, in pixels.
class LineMeasure {
 public:
  // Keeps a view and not a copy, so the string must outlive this object.
  LineMeasure(std::string_view s, int px, bool bold) : s_(s), px_(px), bold_(bold) {}
  float operator()(std::size_t begin, std::size_t end) const {
    return static_cast<float>(Fonts::MeasureWidth(s_.substr(begin, end - begin), px_, bold_));
  }

 private:
  std::string_view s_;
  int px_;
  bool bold_;
};

/// Breaks the paragraph [begin, stop) of `s` into lines at the spaces before the words that
/// would carry a line past `maxWidth` pixels (a word wider than that stands on a line alone).
void WrapParagraph(std::string_view s, std::size_t begin, std::size_t stop,
                   const LineMeasure& width, float maxWidth, std::vector<TextLine>& lines) {
  std::size_t lineBegin = begin;
  std::size_t lineEnd = begin;
  std::size_t pos = begin;
  // Stays false until the first word is taken, so a first word that is too wide does not push an
  // empty line before it.
  bool any = false;
  while (pos < stop) {
    std::size_t wordEnd = s.find(' ', pos);
    if (wordEnd == std::string::npos || wordEnd > stop) wordEnd = stop;
    if (any && wordEnd > pos && width(lineBegin, wordEnd) > maxWidth) {
      // The line ends after its last word, so the spaces at the break belong to neither line. If
      // "aa bb cc" has room for "aa bb", the lines are [0, 5) and [6, 8).
      lines.push_back({lineBegin, lineEnd, {}, width(lineBegin, lineEnd)});
      lineBegin = pos;
    }
    if (wordEnd > pos) {
      lineEnd = wordEnd;
      any = true;
    }
    pos = wordEnd + 1;
  }
  // Also runs for an empty paragraph, so a blank line still takes up its height.
  lines.push_back({lineBegin, std::max(lineBegin, lineEnd), {}, width(lineBegin, lineEnd)});
}

/// The lines of `s`, widths in pixels: one per '\n'-separated paragraph, each wrapped to
/// `maxWidth` pixels when `wrap` is set.
void BreakLines(std::string_view s, const LineMeasure& width, bool wrap, float maxWidth,
                std::vector<TextLine>& lines) {
  lines.clear();
  std::size_t paragraph = 0;
  // The test includes the end of the string, so "a\n" gives [0, 1) and the empty line [2, 2), and
  // an empty string gives one empty line.
  while (paragraph <= s.size()) {
    std::size_t stop = s.find('\n', paragraph);
    if (stop == std::string::npos) stop = s.size();
    if (wrap) {
      WrapParagraph(s, paragraph, stop, width, maxWidth, lines);
    } else {
      lines.push_back({paragraph, stop, {}, width(paragraph, stop)});
    }
    paragraph = stop + 1;
  }
}

/// Places each line's top-left corner in `box` as `alignment` says, lines `lineHeight` apart.
void PlaceLines(std::vector<TextLine>& lines, const UiBox& box, TextAnchor alignment,
                float lineHeight) {
  const float total = lineHeight * static_cast<float>(lines.size());
  // Relies on the order of TextAnchor, three columns to a row: MiddleRight is 5, so row 1 and
  // column 2.
  const int a = static_cast<int>(alignment);
  const int row = a / 3;  // 0 upper, 1 middle, 2 lower
  const int column = a % 3;
  float top = box.max.y;
  // With y pointing up, a box from 0 to 100 and two lines of height 20 give a top of 50 + 20 = 70,
  // so the lines start at 70 and 50.
  if (row == 1) top = box.Center().y + total * 0.5f;
  if (row == 2) top = box.min.y + total;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    TextLine& line = lines[i];
    float x = box.min.x;
    if (column == 1) x = box.Center().x - line.width * 0.5f;
    if (column == 2) x = box.max.x - line.width;
    line.topLeft = {x, top - lineHeight * static_cast<float>(i)};
  }
}

}  // namespace

// Copies the markup byte by byte and leaves out the tags it understands. Links do not nest: an
// opening tag inside a link is copied as text, and so is a closing tag outside one.
ParsedText ParseTextMarkup(std::string_view markup) {
  ParsedText out;
  std::size_t i = 0;
  bool inLink = false;
  while (i < markup.size()) {
    if (!inLink && markup.compare(i, kLinkOpen.size(), kLinkOpen) == 0) {
      std::string id;
      std::size_t after = 0;
      if (ReadLinkTag(markup, i, id, after)) {
        // Offsets are taken from the output so far: "a<link=x>bc</link>" gives "abc" with the link
        // at [1, 3).
        out.links.push_back({std::move(id), out.plain.size(), out.plain.size()});
        inLink = true;
        i = after;
        continue;
      }
    }
    if (inLink && markup.compare(i, kLinkClose.size(), kLinkClose) == 0) {
      out.links.back().end = out.plain.size();
      inLink = false;
      i += kLinkClose.size();
      continue;
    }
    out.plain.push_back(markup[i]);
    ++i;
  }
  // A link that is never closed runs to the end of the string.
  if (inLink) out.links.back().end = out.plain.size();
  return out;
}

const ParsedText& Text::Parsed() const {
  // The fields are public and can be written directly, so the cache is checked against their
  // values on each call. The returned reference shows new content after a later parse.
  if (!parsedOnce_ || parsedFrom_ != text || parsedRich_ != richText) {
    parsed_ = richText ? ParseTextMarkup(text) : ParsedText{text, {}};
    parsedFrom_ = text;
    parsedRich_ = richText;
    parsedOnce_ = true;
  }
  return parsed_;
}

TextLayout Text::Layout(const RectFrame& frame) const {
  TextLayout layout;
  layout.pixelsPerUnit = PixelsPerUnit(frame);
  layout.pixelSize = PixelSize(fontSize, layout.pixelsPerUnit);
  const float ppu = layout.pixelsPerUnit;
  const int px = layout.pixelSize;
  const std::string& s = Parsed().plain;
  layout.lineHeight = static_cast<float>(Fonts::LineSkip(px, bold)) * lineSpacing / ppu;
  const float maxWidth = frame.local.Size().x * ppu;

  // Line breaks only change with the string, the size and the width: reuse them otherwise.
  const int widthKey = static_cast<int>(std::lround(maxWidth));
  if (!breaksValid_ || breaksText_ != s || breaksPixelSize_ != px || breaksWidth_ != widthKey ||
      breaksWrap_ != wrap || breaksBold_ != bold) {
    // The cached widths stay in pixels at size px, which is why pixelsPerUnit need not be part of
    // the key.
    BreakLines(s, LineMeasure(s, px, bold), wrap, maxWidth, breaks_);
    breaksText_ = s;
    breaksPixelSize_ = px;
    breaksWidth_ = widthKey;
    breaksWrap_ = wrap;
    breaksBold_ = bold;
    breaksValid_ = true;
  }
  layout.lines = breaks_;
  // Converts the copy only; dividing the cached widths would shrink them again on each call.
  for (TextLine& line : layout.lines) line.width /= ppu;
  PlaceLines(layout.lines, frame.local, alignment, layout.lineHeight);
  return layout;
}

std::vector<UiBox> Text::LinkBoxes(std::size_t index, const RectFrame& frame) const {
  const ParsedText& parsed = Parsed();
  if (index >= parsed.links.size()) return {};
  const TextLink& link = parsed.links[index];
  const TextLayout layout = Layout(frame);
  std::vector<UiBox> boxes;
  for (const TextLine& line : layout.lines) {
    // Clips the link to this line, giving one box per line it touches: link [3, 9) over lines [0,
    // 5) and [6, 12) gives [3, 5) and [6, 9).
    const std::size_t b = std::max(link.begin, line.begin);
    const std::size_t e = std::min(link.end, line.end);
    if (b >= e) continue;
    const std::string_view lineText =
        std::string_view(parsed.plain).substr(line.begin, line.end - line.begin);
    // Both edges are measured from the start of the line, so they are offsets from its left end.
    const float x0 = static_cast<float>(
        Fonts::MeasureWidth(lineText.substr(0, b - line.begin), layout.pixelSize, bold));
    const float x1 = static_cast<float>(
        Fonts::MeasureWidth(lineText.substr(0, e - line.begin), layout.pixelSize, bold));
    boxes.push_back(
        {{line.topLeft.x + x0 / layout.pixelsPerUnit, line.topLeft.y - layout.lineHeight},
         {line.topLeft.x + x1 / layout.pixelsPerUnit, line.topLeft.y}});
  }
  return boxes;
}

std::optional<std::string> Text::LinkAt(glm::vec2 screenPoint) const {
  const UiRect* rect = Rect();
  if (!rect) return std::nullopt;
  const RectFrame frame = rect->Frame();
  // Takes the point into the rect's own space, where the link boxes are.
  const glm::vec2 local = UiApply(glm::inverse(frame.toScreen), screenPoint);
  const ParsedText& parsed = Parsed();
  for (std::size_t i = 0; i < parsed.links.size(); ++i) {
    for (const UiBox& box : LinkBoxes(i, frame)) {
      if (box.Contains(local)) return parsed.links[i].id;
    }
  }
  return std::nullopt;
}

void Text::Paint(UiPainter& painter, const RectFrame& frame) const {
  const glm::vec4 tint = EffectiveColor();
  if (tint.a <= 0.0f || Parsed().plain.empty()) return;
  const TextLayout layout = Layout(frame);
  const std::string& s = Parsed().plain;
  const float ppu = layout.pixelsPerUnit;
  // A thin outline still gets one pixel: 0.2 units at 1 pixel per unit rounds to 0 and is raised
  // to 1.
  const int outline =
      outlineWidth > 0.0f ? std::max(1, static_cast<int>(std::lround(outlineWidth * ppu))) : 0;
  for (const TextLine& line : layout.lines) {
    const std::string_view lineText = std::string_view(s).substr(line.begin, line.end - line.begin);
    if (lineText.empty()) continue;
    if (outline > 0 && outlineColor.a > 0.0f) {
      // The ring is painted before the glyphs so that they lie on top of it. Its corner is moved
      // left and up by the outline thickness.
      if (UiBitmapRef ring = Fonts::Raster(lineText, layout.pixelSize, bold, outline)) {
        const glm::vec2 tl =
            line.topLeft + glm::vec2(-1.0f, 1.0f) * (static_cast<float>(outline) / ppu);
        const glm::vec2 size(static_cast<float>(ring->width) / ppu,
                             static_cast<float>(ring->height) / ppu);
        // The outline's alpha is multiplied by the tint's, so it fades together with the text.
        PaintBox(painter, frame, {{tl.x, tl.y - size.y}, {tl.x + size.x, tl.y}},
                 outlineColor * glm::vec4(1.0f, 1.0f, 1.0f, tint.a), ring);
      }
    }
    if (UiBitmapRef glyphs = Fonts::Raster(lineText, layout.pixelSize, bold)) {
      const glm::vec2 size(static_cast<float>(glyphs->width) / ppu,
                           static_cast<float>(glyphs->height) / ppu);
      const glm::vec2 tl = line.topLeft;
      PaintBox(painter, frame, {{tl.x, tl.y - size.y}, {tl.x + size.x, tl.y}}, tint, glyphs);
    }
  }
}

}  // namespace duckrail
