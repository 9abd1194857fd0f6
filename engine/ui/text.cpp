/*
 * Parses link markup, breaks text into lines, and draws it or finds the link under a point. Parsed
 * gives the plain string and the links as ranges in it; Layout turns that string into placed
 * lines, and Paint, LinkBoxes and LinkAt build on both. Measuring is done in whole font pixels and
 * the results are divided by pixelsPerUnit to return to the rect's units. Parsed text and line
 * breaks are cached in the component and checked against their inputs on each call.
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
  // A quoted id may contain '>', but its closing quote must be followed directly by '>'. On
  // failure the outputs stay untouched and the parser keeps the tag as ordinary text.
  if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
    const char quote = s[i];
    const std::size_t close = s.find(quote, i + 1);
    if (close == std::string_view::npos || close + 1 >= s.size() || s[close + 1] != '>')
      return false;
    id = std::string(s.substr(i + 1, close - i - 1));
    after = close + 2;
    return true;
  }
  const std::size_t close = s.find('>', i);
  if (close == std::string_view::npos) return false;
  id = std::string(s.substr(i, close - i));
  after = close + 1;
  return true;
}

// Rounds to whole pixels, at least 1: size 24 at 1.5 pixels per unit gives 36.
int PixelSize(float fontSize, float pixelsPerUnit) {
  return std::max(1, static_cast<int>(std::lround(fontSize * pixelsPerUnit)));
}

float PixelsPerUnit(const RectFrame& frame) {
  // The length of the matrix's y column is the vertical scale, whatever the rotation. A collapsed
  // rect gets 1, because callers divide by this.
  const float sy = glm::length(glm::vec2(frame.toScreen[1]));
  return sy > 0.0f ? sy : 1.0f;
}

}  // namespace

// Link ranges are byte offsets into the plain text, end excluded: "Go <link=a>here</link>!"
// becomes "Go here!" with link a at 3 to 7. Links do not nest, so an opening tag inside a link
// stays as text, as does a closing tag outside one.
ParsedText ParseTextMarkup(std::string_view markup) {
  ParsedText out;
  std::size_t i = 0;
  bool inLink = false;
  while (i < markup.size()) {
    if (!inLink && markup.compare(i, kLinkOpen.size(), kLinkOpen) == 0) {
      std::string id;
      std::size_t after = 0;
      if (ReadLinkTag(markup, i, id, after)) {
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
  // A link that is never closed runs to the end of the text.
  if (inLink) out.links.back().end = out.plain.size();
  return out;
}

const ParsedText& Text::Parsed() const {
  // text and richText are public fields that can change without notice, so they are compared on
  // each call. The returned reference shows new content after a later call that parses again.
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
  auto width = [&](std::size_t b, std::size_t e) {
    return static_cast<float>(Fonts::MeasureWidth(std::string_view(s).substr(b, e - b), px, bold));
  };

  // Line breaks only change with the string, the size and the width: reuse them otherwise.
  const int widthKey = static_cast<int>(std::lround(maxWidth));
  if (!breaksValid_ || breaksText_ != s || breaksPixelSize_ != px || breaksWidth_ != widthKey ||
      breaksWrap_ != wrap || breaksBold_ != bold) {
    breaks_.clear();
    // Break into lines: at '\n', and at spaces where the line would overflow.
    std::size_t paragraph = 0;
    // The test is <= so that empty text still yields one empty line, and "a\n" yields "a" and an
    // empty line after it.
    while (paragraph <= s.size()) {
      std::size_t stop = s.find('\n', paragraph);
      if (stop == std::string::npos) stop = s.size();
      if (!wrap) {
        breaks_.push_back({paragraph, stop, {}, width(paragraph, stop)});
      } else {
        std::size_t lineBegin = paragraph;
        std::size_t lineEnd = paragraph;
        std::size_t pos = paragraph;
        bool any = false;
        // Adds words while they fit. With room for five equal characters, "aa bb cc" becomes "aa
        // bb" and "cc"; lineEnd stays at the last word's end, so the space at the break belongs to
        // neither line. `any` prevents a break before the first word, so a word wider than the
        // rect overflows on its own line.
        while (pos < stop) {
          std::size_t wordEnd = s.find(' ', pos);
          if (wordEnd == std::string::npos || wordEnd > stop) wordEnd = stop;
          if (any && wordEnd > pos && width(lineBegin, wordEnd) > maxWidth) {
            breaks_.push_back({lineBegin, lineEnd, {}, width(lineBegin, lineEnd)});
            lineBegin = pos;
          }
          if (wordEnd > pos) {
            lineEnd = wordEnd;
            any = true;
          }
          pos = wordEnd + 1;
        }
        breaks_.push_back({lineBegin, std::max(lineBegin, lineEnd), {}, width(lineBegin, lineEnd)});
      }
      paragraph = stop + 1;
    }

    breaksText_ = s;
    breaksPixelSize_ = px;
    breaksWidth_ = widthKey;
    breaksWrap_ = wrap;
    breaksBold_ = bold;
    breaksValid_ = true;
  }
  layout.lines = breaks_;
  // Only the copy is converted to units. The cache must stay in pixels, or each reuse would divide
  // it again.
  for (TextLine& line : layout.lines) line.width /= ppu;

  const UiBox& box = frame.local;
  const float total = layout.lineHeight * static_cast<float>(layout.lines.size());
  // Relies on TextAnchor being numbered row by row, three to a row: 5 gives row 1 and column 2,
  // the middle right.
  const int a = static_cast<int>(alignment);
  const int row = a / 3;  // 0 upper, 1 middle, 2 lower
  const int column = a % 3;
  // y points up, so lines go down from the top of the block. Two lines of height 20 centred in a
  // box from 0 to 100 start at 70 and 50.
  float top = box.max.y;
  if (row == 1) top = box.Center().y + total * 0.5f;
  if (row == 2) top = box.min.y + total;
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    TextLine& line = layout.lines[i];
    float x = box.min.x;
    if (column == 1) x = box.Center().x - line.width * 0.5f;
    if (column == 2) x = box.max.x - line.width;
    line.topLeft = {x, top - layout.lineHeight * static_cast<float>(i)};
  }
  return layout;
}

std::vector<UiBox> Text::LinkBoxes(std::size_t index, const RectFrame& frame) const {
  const ParsedText& parsed = Parsed();
  if (index >= parsed.links.size()) return {};
  const TextLink& link = parsed.links[index];
  const TextLayout layout = Layout(frame);
  std::vector<UiBox> boxes;
  for (const TextLine& line : layout.lines) {
    const std::size_t b = std::max(link.begin, line.begin);
    const std::size_t e = std::min(link.end, line.end);
    if (b >= e) continue;
    const std::string_view lineText =
        std::string_view(parsed.plain).substr(line.begin, line.end - line.begin);
    // Both edges are measured as prefixes from the line's start, because the line is drawn as one
    // string and its spacing can depend on the letters before the link.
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
  // Link boxes are in the rect's local space, so the point is brought there by the inverse
  // transform, which also handles rotated rects.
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
  // A positive width never rounds away: it gives at least one pixel.
  const int outline =
      outlineWidth > 0.0f ? std::max(1, static_cast<int>(std::lround(outlineWidth * ppu))) : 0;
  for (const TextLine& line : layout.lines) {
    const std::string_view lineText = std::string_view(s).substr(line.begin, line.end - line.begin);
    // An empty line draws nothing but keeps its place, since Layout has already set the positions
    // of the lines below.
    if (lineText.empty()) continue;
    // The outline goes first so that the letters cover its inner part.
    if (outline > 0 && outlineColor.a > 0.0f) {
      if (UiBitmapRef ring = Fonts::Raster(lineText, layout.pixelSize, bold, outline)) {
        // The outlined bitmap has a margin of `outline` pixels, so it starts that far left of and
        // above the line's corner to sit behind the letters.
        const glm::vec2 tl =
            line.topLeft + glm::vec2(-1.0f, 1.0f) * (static_cast<float>(outline) / ppu);
        const glm::vec2 size(static_cast<float>(ring->width) / ppu,
                             static_cast<float>(ring->height) / ppu);
        // The outline's alpha is multiplied by the text's, so both fade together.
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
