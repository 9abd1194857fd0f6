/*
 * Stores typed values by key in one SQLite table and keeps playing when the file refuses writes.
 * Reads look first at the session values, then at the unsaved copy if there is one, else at the
 * file. A single write goes through Change, which tries the file in a transaction and on failure
 * moves the store onto a copy in memory, noting which keys changed. RetrySaving later hands those
 * keys to Flush, which replays them into the file and drops the copy. The prepared statements and
 * this bookkeeping are shared, so the public methods take the mutex before touching them.
 */
#include "engine/storage/prefs.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/run_state.h"

namespace duckrail {
namespace {

// Statements of the store, by their place in kStatements.
enum : std::size_t { kGet, kSet, kDelete, kDeleteAll };

// The order must match the enum above, because Database::Prepared finds a statement by its
// position here.
constexpr std::string_view kStatements[] = {
    "SELECT value FROM prefs WHERE key = ?1",
    "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
    "DELETE FROM prefs WHERE key = ?1",
    "DELETE FROM prefs",
};

// Writes and reads back a value of each type, then deletes: a table that takes the statements
// but changes or refuses the values cannot hold the player's progress.
bool TryPrefs(Database& db) {
  constexpr std::string_view kKey = "duckrail.trial";
  Statement& set = db.Prepared(kSet);
  Statement& get = db.Prepared(kGet);
  // Compares the storage class as well as the value. A column declared TEXT would turn 7 into "7",
  // which SQLite still converts to 7 on request, so the value alone would not show the change. The
  // comparison runs before Reset, while the row can still be read.
  auto readsBack = [&](ValueType type, auto same) {
    get.BindText(1, kKey);
    const bool ok = get.Step() == StepResult::Row && get.ColumnType(0) == type && same(get);
    get.Reset();
    return ok;
  };
  set.BindText(1, kKey);
  set.BindInt(2, 7);
  if (!set.Run() ||
      !readsBack(ValueType::Integer, [](Statement& s) { return s.ColumnInt(0) == 7; }))
    return false;
  set.BindText(1, kKey);
  // 0.5 has an exact binary form, so the == in the check is reliable.
  set.BindFloat(2, 0.5);
  if (!set.Run() ||
      !readsBack(ValueType::Float, [](Statement& s) { return s.ColumnFloat(0) == 0.5; }))
    return false;
  set.BindText(1, kKey);
  set.BindText(2, "x");
  if (!set.Run() ||
      !readsBack(ValueType::Text, [](Statement& s) { return s.ColumnText(0) == "x"; }))
    return false;
  // The second deletion has no condition and takes the player's own rows too; only the rollback
  // around the trial brings them back.
  Statement& remove = db.Prepared(kDelete);
  remove.BindText(1, kKey);
  return remove.Run() && db.Prepared(kDeleteAll).Run();
}

// The value column has no declared type, so SQLite keeps each value's own storage class
// (integer, real or text): that class is the key's type.
constexpr DatabaseSchema kSchema{
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL)",
    kStatements,
    TryPrefs,
};

// Resets a statement when leaving the scope, whichever way the read went.
struct ResetOnExit {
  // A SELECT left standing on a row keeps its read transaction open in SQLite. Return values are
  // built before this destructor runs, so a reader can return a column directly.
  Statement& statement;
  ~ResetOnExit() { statement.Reset(); }
};

// How long a try to save again waits for a lock, and how long until the next try: short, as
// the game plays on meanwhile.
constexpr int kRetryLockWaitMs = 50;
constexpr auto kRetryInterval = std::chrono::seconds(2);

// Copies the value of the row `get` stands on into `set`'s second parameter, keeping its type.
bool BindSameValue(const Statement& get, Statement& set) {
  // Each class goes through its own accessor: 0.5 read as an integer would become 0 and change the
  // key's type as well.
  switch (get.ColumnType(0)) {
    case ValueType::Integer:
      return set.BindInt(2, get.ColumnInt(0));
    case ValueType::Float:
      return set.BindFloat(2, get.ColumnFloat(0));
    default:
      return set.BindText(2, get.ColumnText(0));
  }
}

}  // namespace

// At least one of the two databases must be given, since Values() falls back on `stored` without a
// check. `stored` alone means writes go straight to it; `unsaved` alone means the file has yet to
// be opened for writing.
Prefs::Prefs(std::filesystem::path file, std::unique_ptr<Database> stored,
             std::unique_ptr<Database> unsaved, WriteFault fault)
    : file_(std::move(file)),
      stored_(std::move(stored)),
      unsaved_(std::move(unsaved)),
      fault_(fault),
      nextTry_(std::chrono::steady_clock::now() + kRetryInterval) {}

std::unique_ptr<Prefs> Prefs::Open(const std::filesystem::path& file, std::string* error) {
  std::unique_ptr<Database> db = Database::Open(file, kSchema, error);
  if (db == nullptr) return nullptr;
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<Prefs>(new Prefs(file, std::move(db), nullptr, WriteFault::None));
}

std::unique_ptr<Prefs> Prefs::OpenInDataDir(const std::filesystem::path& dataDir, int lockWaitMs) {
  const std::filesystem::path file = dataDir / kFileName;
  std::string error;
  WriteFault fault = WriteFault::None;
  if (auto db = Database::Open(file, kSchema, &error, &fault, lockWaitMs)) {
    return std::unique_ptr<Prefs>(new Prefs(file, std::move(db), nullptr, WriteFault::None));
  }
  // The store is about to run on a copy, and SaveProblem would stay empty if the fault were None.
  if (fault == WriteFault::None) fault = WriteFault::Failing;
  // What is saved is still the player's: read it, and save to it again once it takes writes.
  std::string readError;
  std::unique_ptr<Database> copy = Database::OpenCopy(file, kSchema, &readError);
  const bool read = copy != nullptr;
  // Starting empty does not by itself empty the file later: Flush writes only the keys changed
  // since, unless DeleteAll was called.
  if (!read) copy = Database::OpenInMemory(kSchema);
  const std::string_view words = DescribeWriteFault(fault);
  Log::Warning("Cannot save to {} ({}); {}, and changes are kept until it can be written",
               file.string(), error == words ? error : fmt::format("{}: {}", words, error),
               read ? "playing on from what it holds" : "nothing saved could be read from it");
  return std::unique_ptr<Prefs>(new Prefs(file, nullptr, std::move(copy), fault));
}

std::unique_ptr<Prefs> Prefs::OpenInMemory() {
  return std::unique_ptr<Prefs>(
      new Prefs({}, Database::OpenInMemory(kSchema), nullptr, WriteFault::None));
}

Prefs& Prefs::Current() {
  return RunState::Current().Get<CurrentService<Prefs>>().Get([] { return OpenInMemory(); });
}

void Prefs::SetCurrent(Prefs* prefs) {
  RunState::Current().Get<CurrentService<Prefs>>().Install(prefs);
}

// Sets `get` even when no row is found, so callers reset it either way. The statement is shared by
// all lookups on that database, so the mutex must be held until the reset. Session values are not
// consulted here.
bool Prefs::Find(std::string_view key, Statement*& get) const {
  get = &Values().Prepared(kGet);
  get->BindText(1, key);
  return get->Step() == StepResult::Row;
}

std::optional<int> Prefs::SessionInt(std::string_view key) const {
  const auto it = session_.find(key);
  if (it == session_.end()) return std::nullopt;
  return it->second;
}

// Runs before the write is tried, so the session value ends even if the file refuses. With 3
// stored and 5 set for the session, SetInt(key, 4) makes the key read 4.
void Prefs::EndSession(std::string_view key, bool allKeys) {
  if (allKeys) {
    session_.clear();
  } else if (const auto it = session_.find(key); it != session_.end()) {
    session_.erase(it);
  }
}

void Prefs::SetSessionInt(std::string_view key, int value) {
  std::lock_guard lock(mutex_);
  // Nothing goes into changed_, so Flush never carries a session value to the file.
  session_.insert_or_assign(std::string(key), value);
}

bool Prefs::HasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  if (SessionInt(key)) return true;
  Statement* get = nullptr;
  const bool found = Find(key, get);
  get->Reset();
  return found;
}

int Prefs::GetInt(std::string_view key, int defaultValue) const {
  return FindInt(key).value_or(defaultValue);
}

std::optional<int> Prefs::FindInt(std::string_view key) const {
  std::lock_guard lock(mutex_);
  if (const std::optional<int> session = SessionInt(key)) return session;
  Statement* get = nullptr;
  const bool found = Find(key, get);
  ResetOnExit reset{*get};
  if (!found || get->ColumnType(0) != ValueType::Integer) return std::nullopt;
  // Kept in 64 bits until the range is checked: 3000000000 yields nothing, where a plain cast
  // would wrap to -1294967296.
  std::int64_t value = get->ColumnInt(0);
  // Only SetInt writes integers, so a wider value means the file was edited by hand.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

std::string Prefs::Describe(std::string_view key) const {
  std::lock_guard lock(mutex_);
  if (const std::optional<int> session = SessionInt(key)) return std::to_string(*session);
  Statement* get = nullptr;
  const bool found = Find(key, get);
  ResetOnExit reset{*get};
  if (!found) return {};
  // Text comes out quoted and escaped, so the string "7" can be told from the integer 7. It is
  // shortened before quoting, which keeps the closing quote.
  switch (get->ColumnType(0)) {
    case ValueType::Text:
      return fmt::format("{:?}", Shorten(get->ColumnText(0), 40));
    case ValueType::Blob:
      return "(bytes)";
    default:
      return Shorten(get->ColumnText(0), 40);
  }
}

float Prefs::GetFloat(std::string_view key, float defaultValue) const {
  std::lock_guard lock(mutex_);
  // A session value makes the key an integer, so it hides even a stored float and the caller gets
  // the default.
  if (SessionInt(key)) return defaultValue;
  Statement* get = nullptr;
  const bool found = Find(key, get);
  ResetOnExit reset{*get};
  if (!found || get->ColumnType(0) != ValueType::Float) return defaultValue;
  // A float widens to double without loss when saved, so narrowing gives back the same float.
  return static_cast<float>(get->ColumnFloat(0));
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) const {
  std::lock_guard lock(mutex_);
  if (SessionInt(key)) return std::string(defaultValue);
  Statement* get = nullptr;
  const bool found = Find(key, get);
  ResetOnExit reset{*get};
  if (!found || get->ColumnType(0) != ValueType::Text) return std::string(defaultValue);
  return get->ColumnText(0);
}

WriteFault Prefs::SaveFault() const {
  std::lock_guard lock(mutex_);
  // The unsaved copy is the sign of trouble, not fault_ alone: a failed SetIntsTogether on a store
  // in memory also sets fault_, yet no file is waiting for anything.
  return unsaved_ && !file_.empty() ? fault_ : WriteFault::None;
}

std::string Prefs::SaveProblem() const {
  const WriteFault fault = SaveFault();
  if (fault == WriteFault::None) return {};
  return "Progress can't be saved: " + std::string(DescribeWriteFault(fault));
}

bool Prefs::CommitToFile(const std::function<bool(Database&)>& run) {
  Database& file = *stored_;
  // IMMEDIATE takes the write lock at once, so a file held by another process is noticed before
  // `run` does any work.
  if (file.Execute("BEGIN IMMEDIATE")) {
    if (run(file) && file.Execute("COMMIT")) return true;
  }
  // The message and the fault are read before ROLLBACK, which would replace them with its own
  // result. The rollback is also needed after a failed COMMIT, which can leave the transaction
  // open.
  lastError_ = file.LastError();
  const WriteFault fault = file.LastWriteFault();
  file.Execute("ROLLBACK");
  fault_ = fault == WriteFault::None ? WriteFault::Failing : fault;
  return false;
}

// The mutex must be held. `run` may be called twice, first on the file and then on the copy, so it
// has to bind all its parameters itself and rely on nothing left from the first call.
bool Prefs::Change(std::string_view key, bool allKeys, const char* what,
                   const std::function<bool(Database&)>& run) {
  EndSession(key, allKeys);
  if (!unsaved_) {
    if (file_.empty()) return run(*stored_);  // a store in memory by design
    if (CommitToFile(run)) return true;
    // Logged once per outage, since later writes find unsaved_ already set and skip this block.
    Log::Warning("Could not save preference {:?} ({}): {}; {}, kept until the file takes it", key,
                 what, lastError_, DescribeWriteFault(fault_));
    // From now on reads and writes go to a copy, and the file gets the changes later.
    unsaved_ = stored_->CopyToMemory(kSchema);
    // Also keeps the RetrySaving call at the end of this same write from going straight back to
    // the file that just refused.
    nextTry_ = std::chrono::steady_clock::now() + kRetryInterval;
  }
  const bool ok = run(*unsaved_);
  // Deleting everything makes earlier changes pointless, so they are forgotten and only later keys
  // are noted. Setting A, deleting all, then setting B leaves clearedAll_ true and changed_
  // holding just B.
  if (allKeys) {
    clearedAll_ = true;
    changed_.clear();
  } else {
    changed_.emplace(key);
  }
  // The change is in the copy and noted before the retry, so a successful retry saves it too and
  // the write returns true.
  return ok && RetrySaving();
}

bool Prefs::RetrySaving(bool now) {
  // Change and SetIntsTogether call this with the mutex already held, which is why it is
  // recursive.
  std::lock_guard lock(mutex_);
  if (!unsaved_ || file_.empty()) return true;
  const auto time = std::chrono::steady_clock::now();
  // After a failure at second 10, a write at 11 stays in the copy, and one at 12.5 tries the file
  // again.
  if (!now && time < nextTry_) return false;
  nextTry_ = time + kRetryInterval;
  if (!stored_) {
    std::string error;
    WriteFault fault = WriteFault::None;
    // Once opened, the connection is kept even if Flush then fails, so the next try goes straight
    // to the transaction.
    stored_ = Database::Open(file_, kSchema, &error, &fault, kRetryLockWaitMs);
    if (!stored_) {
      fault_ = fault == WriteFault::None ? WriteFault::Failing : fault;
      return false;
    }
  }
  return Flush();
}

bool Prefs::Flush() {
  const bool saved = CommitToFile([this](Database& file) {
    // The clearing must come first, or it would remove the keys written below.
    if (clearedAll_ && !file.Prepared(kDeleteAll).Run()) return false;
    for (const std::string& key : changed_) {
      Statement& get = unsaved_->Prepared(kGet);
      ResetOnExit reset{get};
      get.BindText(1, key);
      // Only names were noted, so the latest value is taken from the copy, and ten writes of one
      // key cost one here. A key missing from the copy was deleted, and is deleted in the file as
      // well.
      const bool found = get.Step() == StepResult::Row;
      Statement& write = file.Prepared(found ? kSet : kDelete);
      write.BindText(1, key);
      if (found) BindSameValue(get, write);
      if (!write.Run()) return false;
    }
    return true;
  });
  if (!saved) return false;
  // Dropped only after the commit, so a failed try leaves everything in place for the next one.
  // From here reads go to the file again.
  unsaved_.reset();
  changed_.clear();
  clearedAll_ = false;
  fault_ = WriteFault::None;
  Log::Info("Saving to {} works again; every change is saved", file_.string());
  return true;
}

bool Prefs::SetInt(std::string_view key, int value) {
  std::lock_guard lock(mutex_);
  return Change(key, false, "integer", [&](Database& db) {
    Statement& set = db.Prepared(kSet);
    set.BindText(1, key);
    set.BindInt(2, value);
    return set.Run();
  });
}

bool Prefs::SetFloat(std::string_view key, float value) {
  // Checked before Change, so a refused NaN leaves both the stored value and any session value as
  // they were.
  if (std::isnan(value)) {
    // SQLite would store NaN as NULL, which is no float at all.
    Log::Warning("Refused to save preference {:?}: the float is NaN", key);
    return false;
  }
  std::lock_guard lock(mutex_);
  return Change(key, false, "float", [&](Database& db) {
    Statement& set = db.Prepared(kSet);
    set.BindText(1, key);
    set.BindFloat(2, value);
    return set.Run();
  });
}

bool Prefs::SetString(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  return Change(key, false, "string", [&](Database& db) {
    Statement& set = db.Prepared(kSet);
    set.BindText(1, key);
    set.BindText(2, value);
    return set.Run();
  });
}

bool Prefs::SetIntsTogether(std::span<const std::pair<std::string_view, int>> values) {
  std::lock_guard lock(mutex_);
  for (const auto& [key, value] : values) EndSession(key, false);
  const auto run = [&](Database& db) {
    Statement& set = db.Prepared(kSet);
    // Applied in order, so a key listed twice ends with its later value. A false return makes
    // CommitToFile undo the values already set.
    for (const auto& [key, value] : values) {
      set.BindText(1, key);
      set.BindInt(2, value);
      if (!set.Run()) return false;
    }
    return true;
  };
  if (file_.empty()) return CommitToFile(run);  // a store in memory by design
  // Together or not at all: while the file takes no writes, nothing changes.
  if (unsaved_ && !RetrySaving(true)) {
    Log::Warning("Could not save {} preferences together ({}); none of them changed", values.size(),
                 DescribeWriteFault(fault_));
    return false;
  }
  if (CommitToFile(run)) return true;
  Log::Warning("Could not save {} preferences together: {}; none of them changed", values.size(),
               lastError_);
  // The file refuses writes now: the HUD says so and the store keeps trying.
  unsaved_ = stored_->CopyToMemory(kSchema);
  // The copy was taken after the rollback and no key is noted in changed_, so the refused values
  // are not written by a later Flush.
  nextTry_ = std::chrono::steady_clock::now() + kRetryInterval;
  return false;
}

bool Prefs::DeleteKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  return Change(key, false, "deletion", [&](Database& db) {
    Statement& remove = db.Prepared(kDelete);
    remove.BindText(1, key);
    return remove.Run();
  });
}

bool Prefs::DeleteAll() {
  std::lock_guard lock(mutex_);
  // The "*" only fills the log line; with allKeys set, no key of that name is looked up.
  return Change("*", true, "deletion of every key",
                [](Database& db) { return db.Prepared(kDeleteAll).Run(); });
}

}  // namespace duckrail
