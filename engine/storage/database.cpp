#include "engine/storage/database.h"
#include "engine/storage/write_back.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <system_error>
#include <utility>

#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace duckrail {
namespace {

// How long a write waits for another process holding the file (a second copy of the game).
constexpr int kBusyTimeoutMs = 2000;

// Companion files SQLite keeps beside a database; they travel with it when it is moved aside.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

enum class OpenOutcome { Ok, Damaged, Failed };

struct Attempt {
  OpenOutcome outcome = OpenOutcome::Failed;
  sqlite3* db = nullptr;
  std::string reason;
};

std::string Message(sqlite3* db, int rc) {
  if (db != nullptr && sqlite3_errcode(db) == rc) return sqlite3_errmsg(db);
  return sqlite3_errstr(rc);
}

// Errors that say the bytes in the file are not a usable database, as opposed to the file
// system refusing us (permissions, a full disk, a missing folder).
bool IsDamageCode(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

Attempt Fail(sqlite3* db, OpenOutcome outcome, std::string reason) {
  sqlite3_close_v2(db);
  return {outcome, nullptr, std::move(reason)};
}

// Runs PRAGMA quick_check; empty when the file is sound, else what is wrong.
std::string QuickCheck(sqlite3* db, int* rc) {
  sqlite3_stmt* stmt = nullptr;
  *rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
  if (*rc != SQLITE_OK) return Message(db, *rc);
  std::string problem;
  int step = sqlite3_step(stmt);
  if (step == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    std::string first = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    if (first != "ok") problem = "quick_check: " + first;
    *rc = SQLITE_OK;
  } else {
    *rc = step;
    problem = Message(db, step);
  }
  sqlite3_finalize(stmt);
  return problem;
}

// Creates the tables when missing.
int SetUpSchema(sqlite3* db, const DatabaseSchema& schema, std::string* reason) {
  std::string create(schema.create);
  int rc = sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) *reason = "schema: " + Message(db, rc);
  return rc;
}

// Errors by which a file's own tables refuse the store's statements or values: a table of
// another shape or type, a constraint or a trigger of its own. Busy, locked, full or failing
// files are not damaged ones.
bool IsShapeCode(int rc) {
  const int primary = rc & 0xff;
  return IsDamageCode(rc) || primary == SQLITE_ERROR || primary == SQLITE_CONSTRAINT ||
         primary == SQLITE_MISMATCH || primary == SQLITE_RANGE || primary == SQLITE_SCHEMA;
}

Attempt TryOpen(const std::filesystem::path& file, const DatabaseSchema& schema) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return Fail(db, OpenOutcome::Failed, Message(db, rc));
  if (sqlite3_db_readonly(db, "main") == 1) {
    return Fail(db, OpenOutcome::Failed, "the file is read-only");
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);

  // The first statement that reads the file is where a non-database shows itself.
  rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    return Fail(db, IsDamageCode(rc) ? OpenOutcome::Damaged : OpenOutcome::Failed, Message(db, rc));
  }
  rc =
      sqlite3_exec(db, schema.waitsForDisk ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=OFF",
                   nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Fail(db, OpenOutcome::Failed, Message(db, rc));

  std::string problem = QuickCheck(db, &rc);
  if (!problem.empty()) {
    bool damaged = rc == SQLITE_OK || IsDamageCode(rc);
    return Fail(db, damaged ? OpenOutcome::Damaged : OpenOutcome::Failed, problem);
  }

  std::string reason;
  rc = SetUpSchema(db, schema, &reason);
  if (rc != SQLITE_OK) {
    // A plain SQL error here means the file holds objects of another kind under our names.
    return Fail(db, IsShapeCode(rc) ? OpenOutcome::Damaged : OpenOutcome::Failed, reason);
  }
  WriteBackAfterCommits(db);
  return {OpenOutcome::Ok, db, {}};
}

// A reason fit for one log line: SQLite's check reports come as several lines.
std::string OneLine(std::string_view text) {
  constexpr size_t kMaxLength = 160;
  std::string line;
  for (char c : text) {
    if (line.size() >= kMaxLength) {
      line += "...";
      break;
    }
    if (c == '\n' || c == '\r') {
      line += "; ";
    } else {
      line += c;
    }
  }
  return line;
}

std::string UtcStamp() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
  return text;
}

// Moves `file` and its companions to a free "<file>.damaged-<stamp>[-n]" name.
bool MoveAside(const std::filesystem::path& file, std::filesystem::path* moved,
               std::string* error) {
  std::string base = file.string() + ".damaged-" + UtcStamp();
  std::filesystem::path target = base;
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(target, ec); ++n) {
    target = base + "-" + std::to_string(n);
  }
  std::filesystem::rename(file, target, ec);
  if (ec) {
    *error = "could not move it aside: " + ec.message();
    return false;
  }
  for (const char* suffix : kCompanionSuffixes) {
    std::filesystem::path companion = file.string() + suffix;
    if (std::filesystem::exists(companion, ec)) {
      std::filesystem::rename(companion, target.string() + suffix, ec);
      // A stale write-ahead log must never be replayed into the fresh file.
      if (ec) std::filesystem::remove(companion, ec);
    }
  }
  *moved = target;
  return true;
}

}  // namespace

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

void Statement::Reset() {
  if (stmt_ == nullptr) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

bool Statement::BindInt(int index, std::int64_t value) {
  return stmt_ != nullptr && sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK;
}

bool Statement::BindFloat(int index, double value) {
  return stmt_ != nullptr && sqlite3_bind_double(stmt_, index, value) == SQLITE_OK;
}

bool Statement::BindText(int index, std::string_view value) {
  return stmt_ != nullptr && sqlite3_bind_text64(stmt_, index, value.data(), value.size(),
                                                 SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}

bool Statement::BindNull(int index) {
  return stmt_ != nullptr && sqlite3_bind_null(stmt_, index) == SQLITE_OK;
}

StepResult Statement::Step() {
  if (stmt_ == nullptr) return StepResult::Error;
  switch (sqlite3_step(stmt_)) {
    case SQLITE_ROW:
      return StepResult::Row;
    case SQLITE_DONE:
      return StepResult::Done;
    default:
      return StepResult::Error;
  }
}

bool Statement::Run() {
  StepResult result = Step();
  while (result == StepResult::Row) result = Step();
  Reset();
  return result == StepResult::Done;
}

ValueType Statement::ColumnType(int column) const {
  switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
      return ValueType::Integer;
    case SQLITE_FLOAT:
      return ValueType::Float;
    case SQLITE_TEXT:
      return ValueType::Text;
    case SQLITE_BLOB:
      return ValueType::Blob;
    default:
      return ValueType::Null;
  }
}

std::int64_t Statement::ColumnInt(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

double Statement::ColumnFloat(int column) const {
  return sqlite3_column_double(stmt_, column);
}

std::string Statement::ColumnText(int column) const {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  if (text == nullptr) return {};
  int size = sqlite3_column_bytes(stmt_, column);
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
}

Database::~Database() {
  prepared_.clear();
  sqlite3_close_v2(db_);
}

int Database::PrepareStore(const DatabaseSchema& schema, std::string* reason) {
  prepared_.clear();
  for (std::string_view sql : schema.statements) {
    prepared_.push_back(Prepare(sql));
    if (!prepared_.back().IsValid()) {
      *reason = "the store's statements do not fit the file: " + LastError();
      return sqlite3_extended_errcode(db_);
    }
  }
  if (schema.trial == nullptr) return SQLITE_OK;
  if (!Execute("BEGIN")) {
    *reason = "cannot start the trial of the store: " + LastError();
    return sqlite3_extended_errcode(db_);
  }
  const bool passed = schema.trial(*this);
  int rc = passed ? SQLITE_OK : sqlite3_extended_errcode(db_);
  if (!passed) {
    *reason = "the file refuses the store's values: " + LastError();
    // A trial that failed on a value without any SQL error (a read gave back something else).
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_MISMATCH;
  }
  for (Statement& statement : prepared_) statement.Reset();
  if (!Execute("ROLLBACK") && rc == SQLITE_OK) {
    *reason = "cannot end the trial of the store: " + LastError();
    rc = sqlite3_extended_errcode(db_);
  }
  return rc;
}

std::unique_ptr<Database> Database::Open(const std::filesystem::path& file,
                                         const DatabaseSchema& schema, std::string* error) {
  // Opens the file and readies the store; a file that holds the store's names but cannot serve
  // it counts as damaged.
  auto attemptOpen = [&](std::unique_ptr<Database>* opened) {
    Attempt attempt = TryOpen(file, schema);
    if (attempt.outcome != OpenOutcome::Ok) return attempt;
    std::unique_ptr<Database> db(new Database(attempt.db, file));
    const int rc = db->PrepareStore(schema, &attempt.reason);
    if (rc != SQLITE_OK) {
      attempt.outcome = IsShapeCode(rc) ? OpenOutcome::Damaged : OpenOutcome::Failed;
      attempt.db = nullptr;  // closed with `db`
      return attempt;
    }
    *opened = std::move(db);
    return attempt;
  };
  std::unique_ptr<Database> db;
  Attempt attempt = attemptOpen(&db);
  if (attempt.outcome == OpenOutcome::Damaged) {
    std::filesystem::path moved;
    std::string moveError;
    if (!MoveAside(file, &moved, &moveError)) {
      if (error != nullptr) *error = "damaged (" + OneLine(attempt.reason) + ") and " + moveError;
      return nullptr;
    }
    std::string damage = OneLine(attempt.reason);
    attempt = attemptOpen(&db);
    if (attempt.outcome != OpenOutcome::Ok) {
      if (error != nullptr) {
        *error = "damaged (" + damage + "), moved to " + moved.string() +
                 ", and a fresh file failed: " + OneLine(attempt.reason);
      }
      return nullptr;
    }
    Log::Warning("Database {} was damaged ({}); moved it to {} and started a fresh one",
                 file.string(), damage, moved.string());
  }
  if (attempt.outcome != OpenOutcome::Ok) {
    if (error != nullptr) *error = OneLine(attempt.reason);
    return nullptr;
  }
  return db;
}

std::unique_ptr<Database> Database::OpenInMemory(const DatabaseSchema& schema) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  DUCKRAIL_ASSERT(rc == SQLITE_OK);
  sqlite3_extended_result_codes(raw, 1);
  std::unique_ptr<Database> db(new Database(raw, {}));
  std::string reason;
  rc = SetUpSchema(raw, schema, &reason);
  if (rc == SQLITE_OK) rc = db->PrepareStore(schema, &reason);
  DUCKRAIL_ASSERT(rc == SQLITE_OK);  // The schema and statements are the store's own SQL.
  return db;
}

std::unique_ptr<Database> Database::OpenOrInMemory(const std::filesystem::path& file,
                                                   const DatabaseSchema& schema) {
  std::string error;
  if (auto db = Open(file, schema, &error)) return db;
  Log::Warning("Cannot open database {} ({}); keeping its data in memory for this run",
               file.string(), error);
  return OpenInMemory(schema);
}

Statement Database::Prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return Statement();
  }
  return Statement(stmt);
}

bool Database::Execute(std::string_view sql) {
  std::string text(sql);
  return sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string Database::LastError() const {
  return sqlite3_errmsg(db_);
}

}  // namespace duckrail
