// A local stand-in for the publisher's analytics service.
//
// The game reports its progression and button events here exactly as it would to the
// publisher's library: `Analytics::Current().NewProgressionEvent(...)`. Nothing leaves the
// machine: each event gets one log line, goes to the in-memory list `Events()` and is appended
// to the table `events` of analytics.sqlite in the data directory, so players and tests can see
// what would have been sent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/storage/database.h"

namespace duckrail {

/// How a level attempt went.
enum class ProgressionStatus { Start, Complete, Fail };

/// The status as the service spells it: "Start", "Complete" or "Fail".
std::string_view ProgressionStatusName(ProgressionStatus status);

/// A level was started, completed or failed.
struct ProgressionEvent {
  ProgressionStatus status = ProgressionStatus::Start;
  std::string level;     ///< the level number in decimal
  std::string subLevel;  ///< "" or "1" in this game
  std::int32_t score = 0;
  bool operator==(const ProgressionEvent&) const = default;
};

/// Something the player did, by identifier, with a text value.
struct DesignEvent {
  std::string eventId;
  std::string eventValue;
  bool operator==(const DesignEvent&) const = default;
};

/// One event the game reported.
using AnalyticsEvent = std::variant<ProgressionEvent, DesignEvent>;

/// The event as its log line shows it, e.g. `progression Start level "3" sub-level "" score -1`.
std::string Describe(const ProgressionEvent& event);
/// The event as its log line shows it, e.g. `design "Button" value "Next"`.
std::string Describe(const DesignEvent& event);
/// Prints an event for test failure messages.
std::ostream& operator<<(std::ostream& out, const ProgressionEvent& event);
/// Prints an event for test failure messages.
std::ostream& operator<<(std::ostream& out, const DesignEvent& event);

/// Records analytics events locally.
class Analytics {
 public:
  /// The log's file name inside the data directory.
  static constexpr std::string_view kFileName = "analytics.sqlite";

  /// Opens the event log in `file` (created when missing, replaced when damaged). Null and
  /// `*error` when the file cannot be written.
  static std::unique_ptr<Analytics> Open(const std::filesystem::path& file, std::string* error);
  /// Opens `dataDir`/`fileName` (analytics.sqlite unless told), or with one warning keeps the
  /// table in memory. Never null.
  static std::unique_ptr<Analytics> OpenInDataDir(const std::filesystem::path& dataDir,
                                                  std::string_view fileName = kFileName);
  /// An event log in memory only.
  static std::unique_ptr<Analytics> OpenInMemory();

  /// The instance the current run reports to; one in memory until the app installs its own.
  static Analytics& Current();
  /// Installs `analytics` (not owned; it must outlive its time in the slot). Null puts back the
  /// built-in one in memory.
  static void SetCurrent(Analytics* analytics);

  /// Reports a level start, completion or failure.
  void NewProgressionEvent(ProgressionStatus status, std::string_view level,
                           std::string_view subLevel, std::int32_t score);
  /// Reports a design event (a button press and the like).
  void NewDesignEvent(std::string_view eventId, std::string_view eventValue = {});

  /// The events reported through this instance, oldest first.
  const std::vector<AnalyticsEvent>& Events() const { return events_; }
  /// Forgets the in-memory list (the table keeps its rows).
  void ClearEvents() { events_.clear(); }
  /// Every event in the table, from this and earlier runs, oldest first.
  std::vector<AnalyticsEvent> StoredEvents() const;
  /// True when events go to a file.
  bool IsPersistent() const { return !db_->IsInMemory(); }

 private:
  explicit Analytics(std::unique_ptr<Database> db);
  void Store(const AnalyticsEvent& event);

  std::unique_ptr<Database> db_;
  // The database's prepared statements.
  Statement& insert_;
  Statement& select_;
  std::vector<AnalyticsEvent> events_;
};

}  // namespace duckrail
