/*
 * Averages the run summaries of each level into one row and presents the rows as an aligned text
 * table, as CSV and as a bar-and-line picture. SumUp makes the rows the other three outputs read:
 * means are divided there once, while won, lost and ended stay raw counts that the outputs turn
 * into rates. The plot is painted onto a Canvas in order, later shapes covering earlier ones, and
 * its Picture is then moved out, ready for WritePng to encode. Nothing is kept between calls.
 */
#include "autoplay/balance.h"

#include <stb_image_write.h>

// Debian's stb library exports the in-memory encoder; its header declares it only inside the
// implementation.
extern "C" unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int stride_bytes,
                                                int x, int y, int n, int* out_len);

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include <fmt/format.h>
#include <glm/glm.hpp>

#include "engine/core/files.h"

namespace duckrail {

// Rows come out in ascending level order, the order of the map. Until the division after the inner
// loop, heartsLost, missed, score and time hold sums, not means.
std::vector<BalanceRow> SumUp(const std::map<int, LevelRuns>& levels) {
  std::vector<BalanceRow> rows;
  for (const auto& [level, runs] : levels) {
    BalanceRow row;
    row.level = level;
    row.empty = runs.empty;
    row.failed = runs.failed;
    int posts = 0;
    double postSum = 0.0;
    for (const RunSummary& run : runs.runs) {
      ++row.runs;
      // The comparisons add 0 or 1. A run with some other result still counts in `runs`, so the
      // three rates need not add up to 100 %.
      row.won += run.result == "won";
      row.lost += run.result == "lost";
      row.ended += run.result == "ended";
      // Counted from a full set of 3 hearts: runs that end with 3, 1 and 2 hearts add 0 + 2 + 1, a
      // mean of 1.0 lost.
      row.heartsLost += 3 - run.hearts;
      row.missed += run.missed;
      row.score += run.score;
      row.time += run.time;
      if (run.post) {
        ++posts;
        postSum += *run.post;
      }
    }
    // With no finished run the sums stay 0; dividing would turn them into NaN.
    if (row.runs > 0) {
      row.heartsLost /= row.runs;
      row.missed /= row.runs;
      row.score /= row.runs;
      row.time /= row.runs;
    }
    // Divided by the runs that have a post, not by all of them: posts of 10 and 20 plus a run
    // without one give 15, not 10. With none at all `post` stays unset and is shown as a dash, or
    // as a blank CSV cell.
    if (posts > 0) row.post = postSum / posts;
    rows.push_back(row);
  }
  return rows;
}

std::string FormatBalanceTable(const std::vector<BalanceRow>& rows) {
  std::string out =
      fmt::format("{:>5} {:>5} {:>6} {:>6} {:>6} {:>7} {:>7} {:>7} {:>5} {:>8}\n", "level", "runs",
                  "win%", "lost%", "ended%", "hearts-", "missed", "score", "post", "time(s)");
  for (const BalanceRow& r : rows) {
    if (r.empty) {
      out += fmt::format("{:>5} {:>5} empty: the level's scene has nothing to play\n", r.level, 0);
      continue;
    }
    // Tested after `empty`, since an empty level may have no runs either and should be reported as
    // empty rather than failed.
    if (r.runs == 0) {
      out += fmt::format("{:>5} {:>5} no run finished ({} failed)\n", r.level, 0, r.failed);
      continue;
    }
    const double n = r.runs;
    out += fmt::format(
        "{:>5} {:>5} {:>6.1f} {:>6.1f} {:>6.1f} {:>7.2f} {:>7.2f} {:>7.1f} {:>5} {:>8.1f}", r.level,
        r.runs, 100.0 * r.won / n, 100.0 * r.lost / n, 100.0 * r.ended / n, r.heartsLost, r.missed,
        r.score, r.post ? fmt::format("{:.2f}", *r.post) : std::string("-"), r.time);
    // The line break is added last so that this note stays on the level's own line.
    if (r.failed > 0) out += fmt::format("  ({} failed)", r.failed);
    out += "\n";
  }
  return out;
}

std::string FormatBalanceCsv(const std::vector<BalanceRow>& rows) {
  std::string out =
      "level,status,runs,failed,win_rate,lost_rate,ended_rate,hearts_lost,ducks_missed,"
      "mean_score,mean_post,game_time_per_run\n";
  for (const BalanceRow& r : rows) {
    if (r.empty || r.runs == 0) {
      // The averages are left blank rather than 0, so that an unplayed level cannot be read as one
      // that was never won.
      out += fmt::format("{},{},0,{},,,,,,,,\n", r.level, r.empty ? "empty" : "failed", r.failed);
      continue;
    }
    // A double, because the counts are ints and would otherwise divide as ints: 3 wins in 8 runs
    // must give 0.3750. Rates here are fractions of 1, unlike the table's percentages.
    const double n = r.runs;
    out += fmt::format("{},played,{},{},{:.4f},{:.4f},{:.4f},{:.4f},{:.4f},{:.2f},{},{:.3f}\n",
                       r.level, r.runs, r.failed, r.won / n, r.lost / n, r.ended / n, r.heartsLost,
                       r.missed, r.score, r.post ? fmt::format("{:.4f}", *r.post) : "", r.time);
  }
  return out;
}

namespace {

using Colour = std::array<std::uint8_t, 3>;

constexpr Colour kBackground{250, 250, 246};
constexpr Colour kInk{40, 40, 48};
constexpr Colour kGrid{214, 214, 208};
// Also colours the percentages of the left axis, as kHearts does the numbers of the right one, to
// tie each scale to its bars or line.
constexpr Colour kWinBar{86, 164, 92};
constexpr Colour kHearts{206, 60, 60};
constexpr Colour kEmpty{200, 200, 200};

/// A 5x7 pixel font: each glyph's rows from the top, the leftmost pixel in bit 4.
struct Glyph {
  char c;
  std::array<std::uint8_t, 7> rows;
};
// Lower case, J, Q, X and Z have no glyph, and Text leaves a gap for them. A label with a new
// character needs its glyph added here.
constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},
    {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
};

// Paints opaque pixels without blending. All drawing ends in Pixel, which does the clipping, so
// shapes may hang over the edge.
class Canvas {
 public:
  Canvas(int width, int height) {
    picture_.width = width;
    picture_.height = height;
    picture_.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    Fill(0, 0, width, height, kBackground);
  }
  void Pixel(int x, int y, Colour c) {
    if (x < 0 || y < 0 || x >= picture_.width || y >= picture_.height) return;
    // Four bytes per pixel, row by row: in a picture 760 wide, pixel (2, 1) starts at byte (760 +
    // 2) * 4 = 3048.
    std::uint8_t* p = &picture_.rgba[(static_cast<std::size_t>(y) * picture_.width + x) * 4];
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
    p[3] = 255;
  }
  // The corners may come in either order. The larger x and y are excluded, so (0, 0) to (2, 1)
  // paints two pixels and equal coordinates paint none.
  void Fill(int x0, int y0, int x1, int y1, Colour c) {
    for (int y = std::min(y0, y1); y < std::max(y0, y1); ++y) {
      for (int x = std::min(x0, x1); x < std::max(x0, x1); ++x) Pixel(x, y, c);
    }
  }
  /// A line `thickness` pixels wide.
  void Line(float x0, float y0, float x1, float y1, Colour c, int thickness = 1) {
    // One step more than the longer extent keeps neighbouring samples within a pixel of each
    // other, so the line has no gaps, and keeps the divisor above 0 when both ends coincide.
    const int steps = static_cast<int>(std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
    for (int i = 0; i <= steps; ++i) {
      const float t = static_cast<float>(i) / steps;
      const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
      const int y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
      // Stamps a square around the sample: thickness 3 covers x - 1 to x + 1.
      Fill(x - thickness / 2, y - thickness / 2, x - thickness / 2 + thickness,
           y - thickness / 2 + thickness, c);
    }
  }
  /// Text in the 5x7 font, each font pixel `scale` pixels square; returns the width drawn.
  int Text(int x, int y, std::string_view text, Colour c, int scale = 2) {
    int pen = x;
    for (char ch : text) {
      for (const Glyph& g : kFont) {
        if (g.c != ch) continue;
        for (int row = 0; row < 7; ++row) {
          for (int col = 0; col < 5; ++col) {
            // Column 0 tests bit 4, the leftmost pixel; column 4 tests bit 0.
            if (g.rows[row] & (0x10 >> col)) {
              Fill(pen + col * scale, y + row * scale, pen + (col + 1) * scale,
                   y + (row + 1) * scale, c);
            }
          }
        }
      }
      // Five columns and a blank one, also after a character without a glyph. TextWidth relies on
      // this same advance.
      pen += 6 * scale;
    }
    return pen - x;
  }
  static int TextWidth(std::string_view text, int scale = 2) {
    return static_cast<int>(text.size()) * 6 * scale;
  }
  // Call it last: the size stays set but the pixels are gone, so a later Pixel would index an
  // empty buffer.
  Picture Take() { return std::move(picture_); }

 private:
  Picture picture_;
};

}  // namespace

Picture DrawBalancePlot(const std::vector<BalanceRow>& rows) {
  constexpr int kWidth = 760;
  constexpr int kHeight = 440;
  constexpr int kLeft = 80;
  constexpr int kRight = kWidth - 70;
  constexpr int kTop = 60;
  constexpr int kBottom = kHeight - 60;
  Canvas canvas(kWidth, kHeight);
  canvas.Text(kLeft, 18, "WIN RATE AND HEARTS LOST BY LEVEL", kInk, 2);

  // Grid and axes: win rate 0-100 % on the left, hearts lost 0-3 on the right.
  for (int i = 0; i <= 4; ++i) {
    // Rows count downward, so values are subtracted from kBottom. Multiplying before the integer
    // division matters: 320 * 1 / 4 is 80, while 1 / 4 alone would be 0.
    const int y = kBottom - (kBottom - kTop) * i / 4;
    canvas.Fill(kLeft, y, kRight, y + 1, kGrid);
    const std::string pct = fmt::format("{}%", 25 * i);
    // Right-aligned 10 pixels short of the axis; 7 is half the height of text at scale 2, which
    // centres it on the grid line.
    canvas.Text(kLeft - 10 - Canvas::TextWidth(pct), y - 7, pct, kWinBar);
  }
  for (int h = 0; h <= 3; ++h) {
    const int y = kBottom - (kBottom - kTop) * h / 3;
    canvas.Text(kRight + 10, y - 7, fmt::format("{}", h), kHearts);
  }
  canvas.Fill(kLeft - 1, kTop, kLeft + 1, kBottom + 1, kInk);
  canvas.Fill(kRight - 1, kTop, kRight + 1, kBottom + 1, kInk);
  canvas.Fill(kLeft, kBottom, kRight, kBottom + 2, kInk);

  // At least 1, so that a plot without rows still draws its axes instead of dividing by zero.
  const int count = std::max<int>(1, static_cast<int>(rows.size()));
  // The 610 pixels between the axes are shared equally: ten levels get 61 each, the first centred
  // at 110.5 with a bar reaching 18 pixels to either side.
  const float slot = static_cast<float>(kRight - kLeft) / count;
  std::optional<glm::vec2> lastPoint;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const BalanceRow& r = rows[i];
    const float centre = kLeft + slot * (i + 0.5f);
    const int half = static_cast<int>(slot * 0.3f);
    const std::string label = fmt::format("{}", r.level);
    canvas.Text(static_cast<int>(centre) - Canvas::TextWidth(label) / 2, kBottom + 10, label, kInk);
    if (r.empty || r.runs == 0) {
      // An empty level: a pale column with its word.
      canvas.Fill(static_cast<int>(centre) - half, kTop, static_cast<int>(centre) + half, kBottom,
                  kEmpty);
      const char* word = r.empty ? "EMPTY" : "FAILED";
      canvas.Text(static_cast<int>(centre) - Canvas::TextWidth(word, 1) / 2, (kTop + kBottom) / 2,
                  word, kInk, 1);
      // Breaks the hearts line, so that it does not run across a level without data.
      lastPoint.reset();
      continue;
    }
    // A win rate of 0.75 takes 240 of the 320 pixels, which puts the bar's top at y = 140.
    const int barTop = kBottom - static_cast<int>(std::lround((kBottom - kTop) * r.WinRate()));
    canvas.Fill(static_cast<int>(centre) - half, barTop, static_cast<int>(centre) + half, kBottom,
                kWinBar);
    // The clamp keeps the point between the axes' ends; a mean of 1.5 hearts lands halfway, at y =
    // 220.
    const glm::vec2 point(centre,
                          kBottom - (kBottom - kTop) * std::clamp(r.heartsLost, 0.0, 3.0) / 3.0);
    // Drawn once both levels' bars are in place, so neither covers it.
    if (lastPoint) canvas.Line(lastPoint->x, lastPoint->y, point.x, point.y, kHearts, 3);
    canvas.Fill(static_cast<int>(point.x) - 5, static_cast<int>(point.y) - 5,
                static_cast<int>(point.x) + 5, static_cast<int>(point.y) + 5, kHearts);
    lastPoint = point;
  }
  canvas.Text((kLeft + kRight) / 2 - Canvas::TextWidth("LEVEL") / 2, kBottom + 34, "LEVEL", kInk);
  canvas.Fill(kLeft, kHeight - 18, kLeft + 14, kHeight - 8, kWinBar);
  canvas.Text(kLeft + 20, kHeight - 20, "WIN RATE", kInk, 1);
  canvas.Fill(kLeft + 90, kHeight - 18, kLeft + 104, kHeight - 8, kHearts);
  canvas.Text(kLeft + 110, kHeight - 20, "HEARTS LOST", kInk, 1);
  return canvas.Take();
}

bool WritePng(const std::filesystem::path& file, const Picture& picture, std::string& error) {
  int size = 0;
  // A picture without area skips the encoder and fails below. Otherwise `rgba` must hold width *
  // height * 4 bytes, which is not checked here.
  unsigned char* png = picture.width <= 0 || picture.height <= 0
                           ? nullptr
                           : stbi_write_png_to_mem(picture.rgba.data(), picture.width * 4,
                                                   picture.width, picture.height, 4, &size);
  // This reason stands when there is no PNG, since the write is then skipped.
  std::string why = "the picture could not be encoded";
  const bool written =
      png != nullptr && WriteWholeFile(file,
                                       std::string_view(reinterpret_cast<const char*>(png),
                                                        static_cast<std::size_t>(size)),
                                       why);
  // The encoder's buffer is ours to free, but not before the write, which reads it through a view.
  // A null pointer is fine here.
  std::free(png);
  if (!written) error = "cannot write " + file.string() + ": " + why;
  return written;
}

}  // namespace duckrail
