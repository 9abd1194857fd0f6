// The balance report: many level runs of the human-like bot summed up per level, as a table for
// the terminal, as CSV, and as a plot of the win rate and the hearts lost by level, drawn into a
// pixel buffer by our own code and written as a PNG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "autoplay/level_run.h"

namespace duckrail {

/// One level's line of the report.
struct BalanceRow {
  int level = 0;
  /// The level's scene has nothing to play.
  bool empty = false;
  /// Runs that could not be played (the process failed); their reasons are in the terminal.
  int failed = 0;
  int runs = 0;
  int won = 0;
  int lost = 0;
  int ended = 0;
  double heartsLost = 0.0;
  double missed = 0.0;
  double score = 0.0;
  /// None when no run reached a post.
  std::optional<double> post;
  double time = 0.0;

  double WinRate() const { return runs > 0 ? static_cast<double>(won) / runs : 0.0; }
};

/// What one level's runs gave.
struct LevelRuns {
  bool empty = false;
  int failed = 0;
  std::vector<RunSummary> runs;
};

/// The rows, level by level, from the runs of each level.
std::vector<BalanceRow> SumUp(const std::map<int, LevelRuns>& levels);
/// The table for the terminal.
std::string FormatBalanceTable(const std::vector<BalanceRow>& rows);
/// The same as CSV (a header line, then one line per level; empty cells where nothing was
/// played).
std::string FormatBalanceCsv(const std::vector<BalanceRow>& rows);

/// An RGBA picture, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

/// The plot: a bar of the win rate per level (0-100 % on the left axis), the mean hearts lost
/// as a line over them (0-3 on the right axis), empty levels marked as such.
Picture DrawBalancePlot(const std::vector<BalanceRow>& rows);
/// Writes a picture as a PNG; false with `error` set on failure.
bool WritePng(const std::filesystem::path& file, const Picture& picture, std::string& error);

}  // namespace duckrail
