// SQLite files behind the engine's stores (preferences, the local analytics log).
//
// A `Database` is one connection in WAL mode with synchronous=NORMAL (OFF for a store that never
// waits on the disk): each statement outside an
// explicit transaction commits on its own, and a committed write survives the game being killed
// straight after. Opening checks the file: it must be a database, pass quick_check, take every
// statement of its store, and run the store's writes on sample values (in a transaction that is
// rolled back). A file that fails any of these is damaged: it is moved aside as
// "<name>.damaged-<UTC time>" with one warning line and replaced by a fresh one, so the game
// always starts. SQL text is fixed by the caller and values go in through bound parameters only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace duckrail {

/// The storage class of one stored value.
enum class ValueType { Null, Integer, Float, Text, Blob };

/// What keeps a store from writing its file.
enum class WriteFault {
  None,
  /// No room left on the disk (or in the user's quota).
  DiskFull,
  /// The file or its folder cannot be written (permissions, a read-only disk).
  ReadOnly,
  /// Another process holds the file's write lock for longer than we wait.
  InUse,
  /// Any other failure of the disk or the file system.
  Failing,
};

/// The fault behind a failed SQLite call: its (extended) result code and the operating system's
/// error number (`errno`) of the call.
WriteFault ClassifyWriteFault(int code, int systemError);
/// The fault in words a player understands ("the disk is full"); empty for None.
std::string_view DescribeWriteFault(WriteFault fault);

/// The outcome of one step of a statement.
enum class StepResult { Row, Done, Error };

/// A prepared statement, kept by its store and run again and again with new bindings.
class Statement {
 public:
  Statement() = default;
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  /// True when the statement was prepared.
  bool IsValid() const { return stmt_ != nullptr; }
  /// Rewinds the statement and clears its bindings, ready for the next run.
  void Reset();
  /// Binds a 64-bit integer to parameter `index` (1-based).
  bool BindInt(int index, std::int64_t value);
  /// Binds a double to parameter `index`; NaN is stored by SQLite as NULL.
  bool BindFloat(int index, double value);
  /// Binds text (copied, embedded NULs kept) to parameter `index`.
  bool BindText(int index, std::string_view value);
  /// Binds NULL to parameter `index`.
  bool BindNull(int index);
  /// Runs the statement up to its next row.
  StepResult Step();
  /// Runs the statement to its end and resets it; true when it finished without error.
  bool Run();
  /// The storage class of result column `column` (0-based) in the current row.
  ValueType ColumnType(int column) const;
  /// Result column `column` as an integer.
  std::int64_t ColumnInt(int column) const;
  /// Result column `column` as a double.
  double ColumnFloat(int column) const;
  /// Result column `column` as text (empty for NULL).
  std::string ColumnText(int column) const;

 private:
  friend class Database;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  sqlite3_stmt* stmt_ = nullptr;
};

class Database;

/// What a store needs of its file.
struct DatabaseSchema {
  /// SQL run at every open; creates the tables when missing ("CREATE TABLE IF NOT EXISTS ...").
  std::string_view create;
  /// Every statement the store runs, prepared at open and kept (`Database::Prepared(i)` is
  /// statement i). A file where one does not prepare (a table of another shape, a view or a
  /// virtual table under the store's name) counts as damaged.
  std::span<const std::string_view> statements;
  /// Runs the store's statements once on sample values; false when one fails. It runs inside a
  /// transaction that is rolled back, so the file keeps nothing of it. A file where it fails for
  /// a reason of the file's own (a column of another type, a constraint or trigger of its own)
  /// counts as damaged. May be null.
  bool (*trial)(Database& db) = nullptr;
  /// False for a store that may lose its last writes to a power cut or a crash of the machine
  /// (a log of what would have been sent): it never waits on the disk, where every other store
  /// waits whenever its log starts afresh (at the first write of each run, after closing).
  /// Either way a write survives the game being killed, and a file found damaged after a
  /// power cut is moved aside and replaced.
  bool waitsForDisk = true;
};

/// One SQLite connection, file-backed or in memory. Use from one thread at a time.
class Database {
 public:
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  /// How long an open waits for another process holding the file before giving up.
  static constexpr int kLockWaitMs = 2000;

  /// Opens `file` (created when missing) and sets up `schema`. A damaged file is moved aside and
  /// replaced, with one warning line. A file another process holds is waited for up to
  /// `lockWaitMs`. Returns null and sets `*error` and `*fault` (when given) if the file cannot
  /// be opened for writing at all (missing or read-only directory, read-only file, a full disk,
  /// a lock held for longer than the wait).
  static std::unique_ptr<Database> Open(const std::filesystem::path& file,
                                        const DatabaseSchema& schema, std::string* error,
                                        WriteFault* fault = nullptr, int lockWaitMs = kLockWaitMs);
  /// A copy in memory of what `file` holds, read without writing anything (for a file that
  /// cannot be opened for writing); null with `*error` set when it cannot be read as a store of
  /// `schema`.
  static std::unique_ptr<Database> OpenCopy(const std::filesystem::path& file,
                                            const DatabaseSchema& schema, std::string* error);
  /// A copy in memory of this database's contents (a fresh store when it cannot be read).
  std::unique_ptr<Database> CopyToMemory(const DatabaseSchema& schema) const;
  /// What kept the last failed statement from writing.
  WriteFault LastWriteFault() const;
  /// A fresh database in memory with `schema`; lost when closed.
  static std::unique_ptr<Database> OpenInMemory(const DatabaseSchema& schema);
  /// `Open`, or when that fails, one warning line naming the file and a database in memory.
  static std::unique_ptr<Database> OpenOrInMemory(const std::filesystem::path& file,
                                                  const DatabaseSchema& schema);

  /// Prepares `sql`; an invalid statement when it does not compile (see `LastError`).
  Statement Prepare(std::string_view sql);
  /// Statement `index` of the schema's list, prepared at open.
  Statement& Prepared(std::size_t index) { return prepared_.at(index); }
  /// Runs SQL without parameters (one or more statements); true on success.
  bool Execute(std::string_view sql);
  /// The connection's last error message.
  std::string LastError() const;
  /// True when nothing is written to disk.
  bool IsInMemory() const { return file_.empty(); }
  /// The database file; empty in memory.
  const std::filesystem::path& File() const { return file_; }

 private:
  Database(sqlite3* db, std::filesystem::path file) : db_(db), file_(std::move(file)) {}
  // Prepares the schema's statements and runs its trial: SQLITE_OK, or the failing code with
  // `reason` set.
  int PrepareStore(const DatabaseSchema& schema, std::string* reason);
  // Copies every table of `from` into `to` (SQLite's online backup); SQLITE_OK or the failure.
  static int Copy(sqlite3* from, sqlite3* to);

  sqlite3* db_;
  std::filesystem::path file_;
  std::vector<Statement> prepared_;
};

}  // namespace duckrail
