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
  set.BindFloat(2, 0.5);
  if (!set.Run() ||
      !readsBack(ValueType::Float, [](Statement& s) { return s.ColumnFloat(0) == 0.5; }))
    return false;
  set.BindText(1, kKey);
  set.BindText(2, "x");
  if (!set.Run() ||
      !readsBack(ValueType::Text, [](Statement& s) { return s.ColumnText(0) == "x"; }))
    return false;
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
  Statement& statement;
  ~ResetOnExit() { statement.Reset(); }
};

}  // namespace

// The database prepared every statement when it opened, or it would not have opened.
Prefs::Prefs(std::unique_ptr<Database> db)
    : db_(std::move(db)),
      get_(db_->Prepared(kGet)),
      set_(db_->Prepared(kSet)),
      delete_(db_->Prepared(kDelete)),
      deleteAll_(db_->Prepared(kDeleteAll)) {}

std::unique_ptr<Prefs> Prefs::Open(const std::filesystem::path& file, std::string* error) {
  std::unique_ptr<Database> db = Database::Open(file, kSchema, error);
  if (db == nullptr) return nullptr;
  return std::unique_ptr<Prefs>(new Prefs(std::move(db)));
}

std::unique_ptr<Prefs> Prefs::OpenInDataDir(const std::filesystem::path& dataDir) {
  return std::unique_ptr<Prefs>(new Prefs(Database::OpenOrInMemory(dataDir / kFileName, kSchema)));
}

std::unique_ptr<Prefs> Prefs::OpenInMemory() {
  return std::unique_ptr<Prefs>(new Prefs(Database::OpenInMemory(kSchema)));
}

Prefs& Prefs::Current() {
  return RunState::Current().Get<CurrentService<Prefs>>().Get([] { return OpenInMemory(); });
}

void Prefs::SetCurrent(Prefs* prefs) {
  RunState::Current().Get<CurrentService<Prefs>>().Install(prefs);
}

bool Prefs::Find(std::string_view key) const {
  get_.BindText(1, key);
  return get_.Step() == StepResult::Row;
}

std::optional<int> Prefs::SessionInt(std::string_view key) const {
  const auto it = session_.find(key);
  if (it == session_.end()) return std::nullopt;
  return it->second;
}

void Prefs::EndSession(std::string_view key) {
  if (const auto it = session_.find(key); it != session_.end()) session_.erase(it);
}

void Prefs::SetSessionInt(std::string_view key, int value) {
  std::lock_guard lock(mutex_);
  session_.insert_or_assign(std::string(key), value);
}

bool Prefs::HasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  if (SessionInt(key)) return true;
  ResetOnExit reset{get_};
  return Find(key);
}

int Prefs::GetInt(std::string_view key, int defaultValue) const {
  return FindInt(key).value_or(defaultValue);
}

std::optional<int> Prefs::FindInt(std::string_view key) const {
  std::lock_guard lock(mutex_);
  if (const std::optional<int> session = SessionInt(key)) return session;
  ResetOnExit reset{get_};
  if (!Find(key) || get_.ColumnType(0) != ValueType::Integer) return std::nullopt;
  std::int64_t value = get_.ColumnInt(0);
  // Only SetInt writes integers, so a wider value means the file was edited by hand.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

std::string Prefs::Describe(std::string_view key) const {
  std::lock_guard lock(mutex_);
  if (const std::optional<int> session = SessionInt(key)) return std::to_string(*session);
  ResetOnExit reset{get_};
  if (!Find(key)) return {};
  switch (get_.ColumnType(0)) {
    case ValueType::Text:
      return fmt::format("{:?}", Shorten(get_.ColumnText(0), 40));
    case ValueType::Blob:
      return "(bytes)";
    default:
      return Shorten(get_.ColumnText(0), 40);
  }
}

float Prefs::GetFloat(std::string_view key, float defaultValue) const {
  std::lock_guard lock(mutex_);
  if (SessionInt(key)) return defaultValue;
  ResetOnExit reset{get_};
  if (!Find(key) || get_.ColumnType(0) != ValueType::Float) return defaultValue;
  return static_cast<float>(get_.ColumnFloat(0));
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) const {
  std::lock_guard lock(mutex_);
  if (SessionInt(key)) return std::string(defaultValue);
  ResetOnExit reset{get_};
  if (!Find(key) || get_.ColumnType(0) != ValueType::Text) return std::string(defaultValue);
  return get_.ColumnText(0);
}

bool Prefs::Write(std::string_view key, const char* what) {
  EndSession(key);
  set_.BindText(1, key);
  if (set_.Run()) return true;
  Log::Warning("Could not save preference {:?} ({}): {}", key, what, db_->LastError());
  return false;
}

bool Prefs::SetInt(std::string_view key, int value) {
  std::lock_guard lock(mutex_);
  set_.BindInt(2, value);
  return Write(key, "integer");
}

bool Prefs::SetFloat(std::string_view key, float value) {
  if (std::isnan(value)) {
    // SQLite would store NaN as NULL, which is no float at all.
    Log::Warning("Refused to save preference {:?}: the float is NaN", key);
    return false;
  }
  std::lock_guard lock(mutex_);
  set_.BindFloat(2, value);
  return Write(key, "float");
}

bool Prefs::SetString(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  set_.BindText(2, value);
  return Write(key, "string");
}

bool Prefs::SetIntsTogether(std::span<const std::pair<std::string_view, int>> values) {
  std::lock_guard lock(mutex_);
  if (!db_->Execute("BEGIN IMMEDIATE")) {
    Log::Warning("Could not save {} preferences together: {}", values.size(), db_->LastError());
    return false;
  }
  for (const auto& [key, value] : values) {
    set_.BindText(1, key);
    set_.BindInt(2, value);
    if (!set_.Run()) {
      Log::Warning("Could not save preference {:?} (integer): {}; nothing of the {} was saved", key,
                   db_->LastError(), values.size());
      db_->Execute("ROLLBACK");
      return false;
    }
  }
  if (db_->Execute("COMMIT")) return true;
  Log::Warning("Could not save {} preferences together: {}", values.size(), db_->LastError());
  db_->Execute("ROLLBACK");
  return false;
}

bool Prefs::DeleteKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  EndSession(key);
  delete_.BindText(1, key);
  if (delete_.Run()) return true;
  Log::Warning("Could not delete preference {:?}: {}", key, db_->LastError());
  return false;
}

bool Prefs::DeleteAll() {
  std::lock_guard lock(mutex_);
  session_.clear();
  if (deleteAll_.Run()) return true;
  Log::Warning("Could not delete the preferences: {}", db_->LastError());
  return false;
}

}  // namespace duckrail
