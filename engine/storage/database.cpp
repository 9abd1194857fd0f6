#include "engine/storage/database.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace duckrail {
namespace {

// How long a statement waits for another process holding the file (a second copy of the game).
constexpr int kBusyTimeoutMs = 2000;
// Between two tries of an open that found the file busy in a way no statement waits out (two
// copies switching a fresh file to its log mode at once).
constexpr auto kOpenRetryPause = std::chrono::milliseconds(20);

// Companion files SQLite keeps beside a database; they travel with it when it is moved aside.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

enum class OpenOutcome { Ok, Damaged, Busy, Failed };

struct Attempt {
  OpenOutcome outcome = OpenOutcome::Failed;
  sqlite3* db = nullptr;
  std::string reason;
  WriteFault fault = WriteFault::None;
};

bool IsBusyCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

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

Attempt Fail(sqlite3* db, OpenOutcome outcome, std::string reason, int rc = SQLITE_ERROR) {
  const int systemError = db != nullptr ? sqlite3_system_errno(db) : 0;
  const WriteFault fault = ClassifyWriteFault(rc, systemError);
  if (outcome == OpenOutcome::Failed && IsBusyCode(rc)) outcome = OpenOutcome::Busy;
  // SQLite names a full disk met while growing its shared-memory file "disk I/O error".
  if (fault == WriteFault::DiskFull && (rc & 0xff) != SQLITE_FULL) reason = "the disk is full";
  sqlite3_close_v2(db);
  return {outcome, nullptr, std::move(reason), fault};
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

Attempt TryOpen(const std::filesystem::path& file, const DatabaseSchema& schema, int lockWaitMs) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return Fail(db, OpenOutcome::Failed, Message(db, rc), rc);
  if (sqlite3_db_readonly(db, "main") == 1) {
    return Fail(db, OpenOutcome::Failed, "the file is read-only", SQLITE_READONLY);
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, lockWaitMs);

  // The first statement that reads the file is where a non-database shows itself.
  rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    return Fail(db, IsDamageCode(rc) ? OpenOutcome::Damaged : OpenOutcome::Failed, Message(db, rc),
                rc);
  }
  rc =
      sqlite3_exec(db, schema.waitsForDisk ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=OFF",
                   nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Fail(db, OpenOutcome::Failed, Message(db, rc), rc);

  std::string problem = QuickCheck(db, &rc);
  if (!problem.empty()) {
    bool damaged = rc == SQLITE_OK || IsDamageCode(rc);
    return Fail(db, damaged ? OpenOutcome::Damaged : OpenOutcome::Failed, problem, rc);
  }

  std::string reason;
  rc = SetUpSchema(db, schema, &reason);
  if (rc != SQLITE_OK) {
    // A plain SQL error here means the file holds objects of another kind under our names.
    return Fail(db, IsShapeCode(rc) ? OpenOutcome::Damaged : OpenOutcome::Failed, reason, rc);
  }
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

WriteFault ClassifyWriteFault(int code, int systemError) {
  const int primary = code & 0xff;
  if (primary == SQLITE_FULL || systemError == ENOSPC || systemError == EDQUOT) {
    return WriteFault::DiskFull;
  }
  if (primary == SQLITE_OK || primary == SQLITE_ROW || primary == SQLITE_DONE) {
    return WriteFault::None;
  }
  if (IsBusyCode(code)) return WriteFault::InUse;
  if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM ||
      primary == SQLITE_AUTH || systemError == EROFS || systemError == EACCES ||
      systemError == EPERM) {
    return WriteFault::ReadOnly;
  }
  return WriteFault::Failing;
}

std::string_view DescribeWriteFault(WriteFault fault) {
  switch (fault) {
    case WriteFault::None:
      return {};
    case WriteFault::DiskFull:
      return "the disk is full";
    case WriteFault::ReadOnly:
      return "the save file or its folder is read-only";
    case WriteFault::InUse:
      return "another copy of the game is using the save";
    case WriteFault::Failing:
      break;
  }
  return "the disk reports an error";
}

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
                                         const DatabaseSchema& schema, std::string* error,
                                         WriteFault* fault, int lockWaitMs) {
  if (fault != nullptr) *fault = WriteFault::None;
  // Opens the file and readies the store; a file that holds the store's names but cannot serve
  // it counts as damaged. A file busy in another process is tried again until the wait is over,
  // as each statement waits for it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWaitMs);
  auto attemptOpen = [&](std::unique_ptr<Database>* opened) {
    for (;;) {
      Attempt attempt = TryOpen(file, schema, lockWaitMs);
      if (attempt.outcome == OpenOutcome::Ok) {
        std::unique_ptr<Database> db(new Database(attempt.db, file));
        const int rc = db->PrepareStore(schema, &attempt.reason);
        if (rc == SQLITE_OK) {
          *opened = std::move(db);
          return attempt;
        }
        attempt.fault = ClassifyWriteFault(rc, sqlite3_system_errno(db->db_));
        attempt.outcome = IsBusyCode(rc)    ? OpenOutcome::Busy
                          : IsShapeCode(rc) ? OpenOutcome::Damaged
                                            : OpenOutcome::Failed;
        if (attempt.fault == WriteFault::DiskFull) attempt.reason = "the disk is full";
        attempt.db = nullptr;  // closed with `db`
      }
      if (attempt.outcome != OpenOutcome::Busy || std::chrono::steady_clock::now() >= deadline) {
        if (attempt.outcome == OpenOutcome::Busy) attempt.outcome = OpenOutcome::Failed;
        return attempt;
      }
      std::this_thread::sleep_for(kOpenRetryPause);
    }
  };
  std::unique_ptr<Database> db;
  Attempt attempt = attemptOpen(&db);
  if (attempt.outcome == OpenOutcome::Damaged) {
    std::filesystem::path moved;
    std::string moveError;
    if (!MoveAside(file, &moved, &moveError)) {
      if (error != nullptr) *error = "damaged (" + OneLine(attempt.reason) + ") and " + moveError;
      if (fault != nullptr) *fault = WriteFault::ReadOnly;
      return nullptr;
    }
    std::string damage = OneLine(attempt.reason);
    attempt = attemptOpen(&db);
    if (attempt.outcome != OpenOutcome::Ok) {
      if (error != nullptr) {
        *error = "damaged (" + damage + "), moved to " + moved.string() +
                 ", and a fresh file failed: " + OneLine(attempt.reason);
      }
      if (fault != nullptr) *fault = attempt.fault;
      return nullptr;
    }
    Log::Warning("Database {} was damaged ({}); moved it to {} and started a fresh one",
                 file.string(), damage, moved.string());
  }
  if (attempt.outcome != OpenOutcome::Ok) {
    if (error != nullptr) *error = OneLine(attempt.reason);
    if (fault != nullptr) *fault = attempt.fault;
    return nullptr;
  }
  return db;
}

std::unique_ptr<Database> Database::OpenCopy(const std::filesystem::path& file,
                                             const DatabaseSchema& schema, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    if (error != nullptr) *error = "there is no file";
    return nullptr;
  }
  // Read-only first (it sees the latest writes, through the write-ahead log); a folder where
  // even a reader cannot keep its lock files still gives the file as last checkpointed.
  const std::string uri = "file:" + file.string() + "?immutable=1";
  const std::pair<const char*, int> ways[] = {
      {file.c_str(), SQLITE_OPEN_READONLY},
      {uri.c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI},
  };
  std::string reason = "cannot be read";
  for (const auto& [name, flags] : ways) {
    sqlite3* source = nullptr;
    int rc = sqlite3_open_v2(name, &source, flags, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_busy_timeout(source, kBusyTimeoutMs);
      std::unique_ptr<Database> copy = OpenInMemory(schema);
      rc = Copy(source, copy->db_);
      if (rc == SQLITE_OK && copy->PrepareStore(schema, &reason) == SQLITE_OK) {
        sqlite3_close_v2(source);
        return copy;
      }
      if (rc != SQLITE_OK) reason = Message(source, rc);
    } else {
      reason = Message(source, rc);
    }
    sqlite3_close_v2(source);
  }
  if (error != nullptr) *error = OneLine(reason);
  return nullptr;
}

std::unique_ptr<Database> Database::CopyToMemory(const DatabaseSchema& schema) const {
  std::unique_ptr<Database> copy = OpenInMemory(schema);
  std::string reason;
  if (Copy(db_, copy->db_) != SQLITE_OK || copy->PrepareStore(schema, &reason) != SQLITE_OK) {
    return OpenInMemory(schema);
  }
  return copy;
}

int Database::Copy(sqlite3* from, sqlite3* to) {
  sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
  if (backup == nullptr) return sqlite3_extended_errcode(to);
  int rc = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

WriteFault Database::LastWriteFault() const {
  return ClassifyWriteFault(sqlite3_extended_errcode(db_), sqlite3_system_errno(db_));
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
