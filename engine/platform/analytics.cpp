/*
 * Turns each reported event into a log line, an entry of an in-memory list and a row of a SQL
 * table, and reads the table back into events. Both kinds of event share that table: `Store` binds
 * parameters by kind, and `StoredEvents` goes by the kind text to decide which columns to read. An
 * instance owns its database and keeps references to two statements prepared by it, so they are
 * usable only as long as the database lives. The open functions differ in where the table is kept
 * and in what a failure returns.
 */
#include "engine/platform/analytics.h"

#include <chrono>
#include <ostream>

#include "engine/core/log.h"
#include "engine/core/run_state.h"

namespace duckrail {
namespace {

// Statements of the log, by their place in kStatements.
enum : std::size_t { kInsert, kSelect };

// The enum values above index this list, so both must keep the same order. Parameters count from 1
// in the order of the insert's columns, result columns from 0 in the order of the select: `level`
// is written as ?4 and read as column 2.
constexpr std::string_view kStatements[] = {
    "INSERT INTO events (recorded_ms, kind, status, level, sub_level, score, event_id,"
    " event_value) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
    "SELECT kind, status, level, sub_level, score, event_id, event_value FROM events "
    "ORDER BY id",
};

// Records one event of each kind and reads the log: a table that takes the statements but
// refuses the rows cannot keep the log.
bool TryEvents(Database& db) {
  Statement& insert = db.Prepared(kInsert);
  for (std::string_view kind : {"progression", "design"}) {
    insert.BindInt(1, 0);
    insert.BindText(2, kind);
    insert.BindText(3, "Start");
    insert.BindText(4, "1");
    insert.BindText(5, "");
    insert.BindInt(6, 0);
    insert.BindText(7, "Button");
    insert.BindText(8, "Next");
    if (!insert.Run()) return false;
  }
  Statement& select = db.Prepared(kSelect);
  int rows = 0;
  StepResult step = select.Step();
  for (; step == StepResult::Row; step = select.Step()) ++rows;
  select.Reset();
  // The table may already hold earlier rows, hence at least 2 and not exactly 2. Asking for Done
  // as well rejects a table whose reading breaks off with an error after two good rows.
  return step == StepResult::Done && rows >= 2;
}

// One row per event; the columns of the other kind stay NULL.
constexpr DatabaseSchema kSchema{
    "CREATE TABLE IF NOT EXISTS events ("
    " id INTEGER PRIMARY KEY,"
    " recorded_ms INTEGER NOT NULL,"  // Unix time in milliseconds
    " kind TEXT NOT NULL,"            // 'progression' or 'design'
    " status TEXT, level TEXT, sub_level TEXT, score INTEGER,"
    " event_id TEXT, event_value TEXT)",
    kStatements,
    TryEvents,
    // What would have been sent may lose its last events to a power cut; the game never waits
    // on the disk for it (the first event of a run comes in level 1's first frame).
    false,
};

// Stored in the `kind` column and compared on reading: if a text changes, rows written with the
// old one drop out of `StoredEvents`.
constexpr std::string_view kProgressionKind = "progression";
constexpr std::string_view kDesignKind = "design";

// The wall clock can be set back, so these times need not rise from row to row; the select orders
// by id instead.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Inverts `ProgressionStatusName` by trying the name of each listed status, so the spellings live
// in one place. A new status must join the list too, or its rows are skipped on reading. `*status`
// is untouched when nothing matches.
bool StatusFromName(std::string_view name, ProgressionStatus* status) {
  for (ProgressionStatus s :
       {ProgressionStatus::Start, ProgressionStatus::Complete, ProgressionStatus::Fail}) {
    if (ProgressionStatusName(s) == name) {
      *status = s;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string_view ProgressionStatusName(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Start:
      return "Start";
    case ProgressionStatus::Complete:
      return "Complete";
    case ProgressionStatus::Fail:
      return "Fail";
  }
  // Reached only by a value outside the enum, such as one made by a cast.
  return "Start";
}

// `{:?}` quotes and escapes the text, so an empty sub-level shows as "" and a line break in a
// level cannot split the log line.
std::string Describe(const ProgressionEvent& event) {
  return fmt::format("progression {} level {:?} sub-level {:?} score {}",
                     ProgressionStatusName(event.status), event.level, event.subLevel, event.score);
}

std::string Describe(const DesignEvent& event) {
  return fmt::format("design {:?} value {:?}", event.eventId, event.eventValue);
}

std::ostream& operator<<(std::ostream& out, const ProgressionEvent& event) {
  return out << Describe(event);
}

std::ostream& operator<<(std::ostream& out, const DesignEvent& event) {
  return out << Describe(event);
}

// The database prepared both statements when it opened, or it would not have opened.
Analytics::Analytics(std::unique_ptr<Database> db)
    : db_(std::move(db)), insert_(db_->Prepared(kInsert)), select_(db_->Prepared(kSelect)) {}

std::unique_ptr<Analytics> Analytics::Open(const std::filesystem::path& file, std::string* error) {
  std::unique_ptr<Database> db = Database::Open(file, kSchema, error);
  // The constructor dereferences the database, so a failed open has to end here.
  if (db == nullptr) return nullptr;
  // The constructor is private, which std::make_unique cannot reach.
  return std::unique_ptr<Analytics>(new Analytics(std::move(db)));
}

std::unique_ptr<Analytics> Analytics::OpenInDataDir(const std::filesystem::path& dataDir,
                                                    std::string_view fileName) {
  return std::unique_ptr<Analytics>(
      new Analytics(Database::OpenOrInMemory(dataDir / fileName, kSchema)));
}

std::unique_ptr<Analytics> Analytics::OpenInMemory() {
  return std::unique_ptr<Analytics>(new Analytics(Database::OpenInMemory(kSchema)));
}

Analytics& Analytics::Current() {
  return RunState::Current().Get<CurrentService<Analytics>>().Get([] { return OpenInMemory(); });
}

void Analytics::SetCurrent(Analytics* analytics) {
  RunState::Current().Get<CurrentService<Analytics>>().Install(analytics);
}

void Analytics::NewProgressionEvent(ProgressionStatus status, std::string_view level,
                                    std::string_view subLevel, std::int32_t score) {
  // The event owns copies of the texts, because it stays in `events_` after the caller's views may
  // have gone.
  ProgressionEvent event{status, std::string(level), std::string(subLevel), score};
  Log::Info("analytics: {}", Describe(event));
  Store(event);
}

void Analytics::NewDesignEvent(std::string_view eventId, std::string_view eventValue) {
  DesignEvent event{std::string(eventId), std::string(eventValue)};
  Log::Info("analytics: {}", Describe(event));
  Store(event);
}

void Analytics::Store(const AnalyticsEvent& event) {
  // Listed before the write, so `Events()` holds the event even when its row cannot be stored.
  events_.push_back(event);
  insert_.BindInt(1, NowMs());
  // Only this kind's parameters are bound below. The other kind's columns are NULL only as long as
  // no binding from the previous event is still in place.
  if (const auto* progression = std::get_if<ProgressionEvent>(&event)) {
    insert_.BindText(2, kProgressionKind);
    insert_.BindText(3, ProgressionStatusName(progression->status));
    insert_.BindText(4, progression->level);
    insert_.BindText(5, progression->subLevel);
    insert_.BindInt(6, progression->score);
  } else {
    const auto& design = std::get<DesignEvent>(event);
    insert_.BindText(2, kDesignKind);
    insert_.BindText(7, design.eventId);
    insert_.BindText(8, design.eventValue);
  }
  // Reporting is fire-and-forget: a failed write costs a warning, never the game.
  if (!insert_.Run()) Log::Warning("Could not record the analytics event: {}", db_->LastError());
}

std::vector<AnalyticsEvent> Analytics::StoredEvents() const {
  std::vector<AnalyticsEvent> stored;
  // Any result but Row ends the loop, so a read error gives the events read up to then, with no
  // sign of the failure.
  while (select_.Step() == StepResult::Row) {
    std::string kind = select_.ColumnText(0);
    ProgressionStatus status;
    // `status` is set only when the name is known, and `&&` keeps it from being read otherwise. A
    // progression row with an unknown status matches neither branch and is left out.
    if (kind == kProgressionKind && StatusFromName(select_.ColumnText(1), &status)) {
      stored.push_back(ProgressionEvent{status, select_.ColumnText(2), select_.ColumnText(3),
                                        static_cast<std::int32_t>(select_.ColumnInt(4))});
    } else if (kind == kDesignKind) {
      stored.push_back(DesignEvent{select_.ColumnText(5), select_.ColumnText(6)});
    }
  }
  // The statement is shared by all calls on this instance; without the rewind the next call would
  // not start at the first row.
  select_.Reset();
  return stored;
}

}  // namespace duckrail
