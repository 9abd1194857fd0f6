#include "engine/storage/prefs.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace duckrail {
namespace {

// The value column has no declared type, so SQLite keeps each value's own storage class
// (integer, real or text): that class is the key's type.
constexpr DatabaseSchema kSchema{
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL)",
    "SELECT key, value FROM prefs",
};

Prefs* currentPrefs = nullptr;

// Resets a statement when leaving the scope, whichever way the read went.
struct ResetOnExit {
  Statement& statement;
  ~ResetOnExit() { statement.Reset(); }
};

}  // namespace

Prefs::Prefs(std::unique_ptr<Database> db) : db_(std::move(db)) {
  get_ = db_->Prepare("SELECT value FROM prefs WHERE key = ?1");
  set_ = db_->Prepare(
      "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
      "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
  delete_ = db_->Prepare("DELETE FROM prefs WHERE key = ?1");
  deleteAll_ = db_->Prepare("DELETE FROM prefs");
  // The schema probe passed, so these compile unless the code itself is wrong.
  DUCKRAIL_ASSERT(get_.IsValid() && set_.IsValid() && delete_.IsValid() && deleteAll_.IsValid());
}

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
  if (currentPrefs != nullptr) return *currentPrefs;
  static std::unique_ptr<Prefs> fallback = OpenInMemory();
  return *fallback;
}

void Prefs::SetCurrent(Prefs* prefs) {
  currentPrefs = prefs;
}

bool Prefs::Find(std::string_view key) const {
  get_.BindText(1, key);
  return get_.Step() == StepResult::Row;
}

bool Prefs::HasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  ResetOnExit reset{get_};
  return Find(key);
}

int Prefs::GetInt(std::string_view key, int defaultValue) const {
  std::lock_guard lock(mutex_);
  ResetOnExit reset{get_};
  if (!Find(key) || get_.ColumnType(0) != ValueType::Integer) return defaultValue;
  std::int64_t value = get_.ColumnInt(0);
  // Only SetInt writes integers, so a wider value means the file was edited by hand.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    return defaultValue;
  }
  return static_cast<int>(value);
}

float Prefs::GetFloat(std::string_view key, float defaultValue) const {
  std::lock_guard lock(mutex_);
  ResetOnExit reset{get_};
  if (!Find(key) || get_.ColumnType(0) != ValueType::Float) return defaultValue;
  return static_cast<float>(get_.ColumnFloat(0));
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) const {
  std::lock_guard lock(mutex_);
  ResetOnExit reset{get_};
  if (!Find(key) || get_.ColumnType(0) != ValueType::Text) return std::string(defaultValue);
  return get_.ColumnText(0);
}

bool Prefs::Write(std::string_view key, const char* what) {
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

bool Prefs::DeleteKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  delete_.BindText(1, key);
  if (delete_.Run()) return true;
  Log::Warning("Could not delete preference {:?}: {}", key, db_->LastError());
  return false;
}

bool Prefs::DeleteAll() {
  std::lock_guard lock(mutex_);
  if (deleteAll_.Run()) return true;
  Log::Warning("Could not delete the preferences: {}", db_->LastError());
  return false;
}

}  // namespace duckrail
