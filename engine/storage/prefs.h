// Player preferences: small typed values by key that survive between runs.
//
// The game reads and writes them through the current store:
//   Prefs::Current().GetInt("LEVEL", 1);   Prefs::Current().SetInt("GEM", gems);
// The app opens the store in the data directory at start-up and installs it with
// `Prefs::SetCurrent`; tests install one on a temporary directory. Every write is its own
// committed transaction, so nothing needs saving at exit.
//
// A file that cannot be written (another copy of the game holding it for longer than we wait,
// a read-only file or folder, a full disk) never costs the player what is saved: the store reads
// what the file holds, keeps every change in memory, says why in `SaveProblem()` (the HUD shows
// it) and writes the changes to the file as soon as it takes them again (`RetrySaving()`, also
// tried by each write).
//
// Values are typed: a key holds an integer, a float or a string, and a read of another type
// returns the caller's default (GetInt on a key set with SetString gives the default, and so does
// GetFloat on a key set with SetInt). A write of any type replaces the key's value and type.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/storage/database.h"

namespace duckrail {

/// A persistent, typed key-value store backed by SQLite.
class Prefs {
 public:
  /// The store's file name inside the data directory.
  static constexpr std::string_view kFileName = "prefs.sqlite";

  /// Opens the store in `file`, created when missing. A damaged file is moved aside and replaced
  /// (one warning line). Returns null and sets `*error` when the file cannot be written at all.
  static std::unique_ptr<Prefs> Open(const std::filesystem::path& file, std::string* error);
  /// Opens `dataDir`/prefs.sqlite; when that cannot be written, logs one warning and returns a
  /// store that starts from what the file holds and keeps trying to save to it. Never null.
  static std::unique_ptr<Prefs> OpenInDataDir(const std::filesystem::path& dataDir,
                                              int lockWaitMs = Database::kLockWaitMs);
  /// A store in memory, lost when destroyed.
  static std::unique_ptr<Prefs> OpenInMemory();

  /// The store the current run uses. Before any `SetCurrent` it is a store in memory.
  static Prefs& Current();
  /// Installs `prefs` as the current store (not owned; it must outlive its time in the slot).
  /// Null puts back the built-in store in memory.
  static void SetCurrent(Prefs* prefs);

  /// True when `key` holds a value of any type.
  bool HasKey(std::string_view key) const;
  /// The integer under `key`, or `defaultValue` when absent or not an integer.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  /// The integer under `key`; nothing when absent or of another type.
  std::optional<int> FindInt(std::string_view key) const;
  /// The value under `key` as text whatever its type, for messages (empty when absent).
  std::string Describe(std::string_view key) const;
  /// Stores an integer under `key`; true once committed.
  bool SetInt(std::string_view key, int value);
  /// The float under `key`, or `defaultValue` when absent or not a float.
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  /// Stores a float under `key`; NaN is refused (false, one warning). True once committed.
  bool SetFloat(std::string_view key, float value);
  /// The string under `key`, or `defaultValue` when absent or not a string.
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  /// Stores a string under `key`; true once committed.
  bool SetString(std::string_view key, std::string_view value);
  /// Stores several integers in one transaction: once it returns true all of them are committed
  /// together; on false (one warning) none of them changed, also when the process dies midway,
  /// and also while the file takes no writes (they are never kept waiting, as single writes are).
  bool SetIntsTogether(std::span<const std::pair<std::string_view, int>> values);
  /// Removes `key` and its value; true once committed (also when the key was absent).
  bool DeleteKey(std::string_view key);
  /// Removes every key; true once committed.
  bool DeleteAll();
  /// Makes `key` read as the integer `value` for this store's life, without storing anything,
  /// until the key is written or deleted (then the write counts, as always).
  void SetSessionInt(std::string_view key, int value);

  /// True when values go to a file (false for a store in memory), also while the file cannot
  /// take them for a time.
  bool IsPersistent() const { return !file_.empty(); }
  /// The store's file; empty in memory.
  const std::filesystem::path& File() const { return file_; }

  /// What keeps changes from reaching the file now; None while every change is saved.
  WriteFault SaveFault() const;
  /// For the player: "Progress can't be saved: the disk is full"; empty while saving works.
  std::string SaveProblem() const;
  /// Writes the changes the file could not take yet, trying at most once every few seconds
  /// (`now` tries at once); true when nothing is left unsaved.
  bool RetrySaving(bool now = false);

 private:
  Prefs(std::filesystem::path file, std::unique_ptr<Database> stored,
        std::unique_ptr<Database> unsaved, WriteFault fault);
  // The database reads go to: the unsaved copy while there is one.
  Database& Values() const { return unsaved_ ? *unsaved_ : *stored_; }
  // Runs the lookup for `key`; on true the value is column 0 of the returned statement, to be
  // reset by the caller.
  bool Find(std::string_view key, Statement*& get) const;
  // Applies one change (`run` on a database) to the file, or when it cannot take it, to the
  // unsaved copy; true once the file has it.
  bool Change(std::string_view key, bool allKeys, const char* what,
              const std::function<bool(Database&)>& run);
  // The one place changes reach the file: `run` inside one transaction, committed or undone.
  bool CommitToFile(const std::function<bool(Database&)>& run);
  bool Flush();
  // The session's value of `key`, if it has one (the mutex held).
  std::optional<int> SessionInt(std::string_view key) const;
  // A write of `key` (every key with `allKeys`) ends its session value.
  void EndSession(std::string_view key, bool allKeys);

  std::filesystem::path file_;
  // The file's connection; null while it cannot be opened for writing.
  std::unique_ptr<Database> stored_;
  // The values with the changes the file has not taken yet; null while everything is saved.
  std::unique_ptr<Database> unsaved_;
  // Keys changed in `unsaved_` since; `clearedAll_` when every key was removed first.
  std::set<std::string, std::less<>> changed_;
  bool clearedAll_ = false;
  WriteFault fault_ = WriteFault::None;
  std::string lastError_;
  std::chrono::steady_clock::time_point nextTry_{};
  // Values read in place of the stored ones until a write (SetSessionInt).
  std::map<std::string, int, std::less<>> session_;
  mutable std::recursive_mutex mutex_;
};

}  // namespace duckrail
