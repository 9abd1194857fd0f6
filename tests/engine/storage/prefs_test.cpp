/*
 * Exercises the preferences store against real files: typed values, session values, damaged files,
 * and files that cannot be written for a while. A test usually opens a store on the fixture's
 * temporary folder, writes, closes it by destroying the pointer and opens it again, so that what
 * is read has come through the file. Tests about another process fork a child, which reports
 * through its exit code or a pipe. Where warnings matter, a LogCapture is created just before the
 * step under test, so that earlier messages are not counted.
 */
#include "engine/storage/prefs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/storage/database.h"
#include "tests/engine/storage/temp_dir.h"
#include "tests/support/scratch_mount.h"

namespace duckrail {
namespace {

using namespace std::string_literals;

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

class PrefsTest : public ::testing::Test {
 protected:
  std::unique_ptr<Prefs> OpenPrefs() {
    std::string error;
    auto prefs = Prefs::Open(File(), &error);
    // A failed open is reported here but does not stop the test, so the caller can still receive
    // null.
    EXPECT_NE(prefs, nullptr) << error;
    return prefs;
  }
  std::filesystem::path File() const { return dir_.Path() / Prefs::kFileName; }
  std::vector<std::filesystem::path> DamagedCopies() const {
    return testing::DamagedCopies(dir_.Path());
  }

  TempDir dir_;
};

TEST_F(PrefsTest, ValuesSurviveReopening) {
  {
    auto prefs = OpenPrefs();
    ASSERT_TRUE(prefs->IsPersistent());
    EXPECT_EQ(prefs->File(), File());
    EXPECT_TRUE(prefs->SetInt("LEVEL", 4));
    EXPECT_TRUE(prefs->SetInt("GEM", 1250));
    EXPECT_TRUE(prefs->SetFloat("volume", 0.35f));
    EXPECT_TRUE(prefs->SetString("name", "Mallard"));
    EXPECT_TRUE(prefs->SetInt("GEM", 1300));  // overwrite keeps one row
  }
  // The first store was closed at the end of its block, so these reads come from the file.
  auto prefs = OpenPrefs();
  EXPECT_EQ(prefs->GetInt("LEVEL", 1), 4);
  EXPECT_EQ(prefs->GetInt("GEM", 0), 1300);
  // Exact equality is intended: a float widened to a double and narrowed again gives the same
  // float.
  EXPECT_EQ(prefs->GetFloat("volume", 1.0f), 0.35f);
  EXPECT_EQ(prefs->GetString("name", ""), "Mallard");
  EXPECT_FALSE(prefs->HasKey("missing"));
  EXPECT_EQ(prefs->GetInt("missing", 7), 7);
}

TEST_F(PrefsTest, ASessionValueIsReadButNeverStoredUntilAWriteReplacesIt) {
  {
    auto prefs = OpenPrefs();
    prefs->SetInt("LEVEL", 7);
    // Hides the stored 7 without replacing it: this store reads 3, while the next one to open the
    // file reads 7 again.
    prefs->SetSessionInt("LEVEL", 3);
    prefs->SetSessionInt("fresh", 5);
    EXPECT_EQ(prefs->GetInt("LEVEL", 1), 3);
    EXPECT_EQ(prefs->Describe("LEVEL"), "3");
    EXPECT_TRUE(prefs->HasKey("fresh"));
    EXPECT_EQ(prefs->GetString("fresh", "x"), "x");  // an integer, as a stored one would be
  }
  {
    auto prefs = OpenPrefs();  // a new launch: the stored values only
    EXPECT_EQ(prefs->GetInt("LEVEL", 1), 7);
    EXPECT_FALSE(prefs->HasKey("fresh"));
    prefs->SetSessionInt("LEVEL", 3);
    EXPECT_TRUE(prefs->SetInt("LEVEL", 4));  // a write counts from then on
    EXPECT_EQ(prefs->GetInt("LEVEL", 1), 4);
    prefs->SetSessionInt("fresh", 5);
    // Deleting has to remove a session value too, although this key was never stored.
    prefs->DeleteKey("fresh");
    EXPECT_FALSE(prefs->HasKey("fresh"));
  }
  EXPECT_EQ(OpenPrefs()->GetInt("LEVEL", 1), 4);
}

// Each write commits on its own: a process killed straight after writing loses nothing.
TEST_F(PrefsTest, WritesSurviveAProcessThatNeverCloses) {
  // The child opens its own store after the fork, so no database connection is shared between the
  // two processes.
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    std::string error;
    Prefs* prefs = Prefs::Open(File(), &error).release();  // never closed
    bool ok = prefs != nullptr && prefs->SetInt("LEVEL", 6) && prefs->SetString("s", "kept");
    // _exit runs no destructors, so the child neither closes the store nor removes the temporary
    // folder that the parent still uses. The result travels in the exit code, because a failed
    // expectation in the child would not reach the parent's test report.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto prefs = OpenPrefs();
  EXPECT_EQ(prefs->GetInt("LEVEL", 1), 6);
  EXPECT_EQ(prefs->GetString("s"), "kept");
}

// A key has the type of its last write; reads of another type give the default.
TEST_F(PrefsTest, ReadsOfAnotherTypeGiveTheDefault) {
  struct Case {
    const char* what;
    std::function<void(Prefs&)> write;
    int expectInt;
    float expectFloat;
    std::string expectString;
  };
  // The values -1, -1.0f and "default" are the defaults passed to the reads below, so each row
  // shows which read finds its own type. The whole float 2.0 has to stay a float: reading it as an
  // integer gives -1, not 2.
  const Case cases[] = {
      {"int", [](Prefs& p) { p.SetInt("k", 7); }, 7, -1.0f, "default"},
      {"float", [](Prefs& p) { p.SetFloat("k", 2.5f); }, -1, 2.5f, "default"},
      {"whole float", [](Prefs& p) { p.SetFloat("k", 2.0f); }, -1, 2.0f, "default"},
      {"numeric string", [](Prefs& p) { p.SetString("k", "7"); }, -1, -1.0f, "7"},
      {"empty string", [](Prefs& p) { p.SetString("k", ""); }, -1, -1.0f, ""},
      {"int over string", [](Prefs& p) { p.SetString("k", "x"), p.SetInt("k", 3); }, 3, -1.0f,
       "default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      auto prefs = OpenPrefs();
      // The cases share one file and one key, so the previous case's value has to go first.
      prefs->DeleteAll();
      c.write(*prefs);
    }
    auto prefs = OpenPrefs();  // the type must survive the file, too
    EXPECT_TRUE(prefs->HasKey("k"));
    EXPECT_EQ(prefs->GetInt("k", -1), c.expectInt);
    EXPECT_EQ(prefs->GetFloat("k", -1.0f), c.expectFloat);
    EXPECT_EQ(prefs->GetString("k", "default"), c.expectString);
  }
}

TEST_F(PrefsTest, ExtremeValuesRoundTrip) {
  auto prefs = OpenPrefs();
  // The s suffix builds the string with its full length; without it the text would end at the
  // embedded zero byte and "tail" would be lost. The quotes and the SQL inside must be kept as
  // plain data, both as key and as value.
  const std::string nasty = "it's \"x\"; DROP TABLE prefs; --\0tail\xE2\x9C\x93"s;
  prefs->SetInt("min", std::numeric_limits<int>::min());
  prefs->SetInt("max", std::numeric_limits<int>::max());
  prefs->SetFloat("inf", std::numeric_limits<float>::infinity());
  prefs->SetFloat("tiny", std::numeric_limits<float>::denorm_min());
  prefs->SetString(nasty, nasty);
  // The empty string is a valid key like any other.
  prefs->SetInt("", 5);
  // Closes the store before the next open; a plain assignment would open the second one while the
  // first was still alive.
  prefs.reset();

  prefs = OpenPrefs();
  EXPECT_EQ(prefs->GetInt("min"), std::numeric_limits<int>::min());
  EXPECT_EQ(prefs->GetInt("max"), std::numeric_limits<int>::max());
  EXPECT_EQ(prefs->GetFloat("inf"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(prefs->GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(prefs->GetString(nasty), nasty);
  EXPECT_EQ(prefs->GetInt(""), 5);
  EXPECT_TRUE(prefs->HasKey("min"));  // the table is still there
}

TEST_F(PrefsTest, NanIsRefusedAndTheOldValueKept) {
  auto prefs = OpenPrefs();
  prefs->SetFloat("f", 1.5f);
  // Starts after the valid write, so the single line expected below can only come from the refused
  // one.
  LogCapture log;
  EXPECT_FALSE(prefs->SetFloat("f", std::nanf("")));
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.ContainsFragment("NaN"));
  EXPECT_EQ(prefs->GetFloat("f"), 1.5f);
}

TEST_F(PrefsTest, DeleteKeyAndDeleteAll) {
  {
    auto prefs = OpenPrefs();
    prefs->SetInt("a", 1);
    prefs->SetFloat("b", 2.0f);
    prefs->SetString("c", "3");
    EXPECT_TRUE(prefs->DeleteKey("a"));
    // Deleting a key that does not exist counts as success.
    EXPECT_TRUE(prefs->DeleteKey("never-set"));
    EXPECT_FALSE(prefs->HasKey("a"));
    EXPECT_EQ(prefs->GetInt("a", -1), -1);
  }
  auto prefs = OpenPrefs();
  EXPECT_FALSE(prefs->HasKey("a"));
  EXPECT_TRUE(prefs->HasKey("b"));
  EXPECT_TRUE(prefs->HasKey("c"));
  EXPECT_TRUE(prefs->DeleteAll());
  EXPECT_FALSE(prefs->HasKey("b"));
  EXPECT_FALSE(prefs->HasKey("c"));
  prefs->SetInt("after", 9);  // the store stays usable
  EXPECT_EQ(prefs->GetInt("after"), 9);
}

// Builds a real preferences file, then overwrites one of its inner pages.
void WriteCorruptPage(const std::filesystem::path& file) {
  {
    std::string error;
    auto prefs = Prefs::Open(file, &error);
    // 400 values of 64 characters come to 25600 bytes before keys and overhead, well above the
    // 12288 that the check below asks for.
    for (int i = 0; i < 400; ++i) prefs->SetString("key" + std::to_string(i), std::string(64, 'v'));
  }  // closing the last connection folds the log into the file
  std::string bytes = ReadFile(file);
  // A failed check leaves only this helper; the calling test carries on.
  ASSERT_GT(bytes.size(), 3u * 4096u);
  // Bytes 4096 to 12287 are overwritten, while the first 4096, with the SQLite header, stay
  // intact. The file therefore still looks like a database, and the damage shows only when the
  // inner pages are read. The pattern varies from byte to byte: 0xA5 at 4096, then 0xA5 ^ 0x1F =
  // 0xBA at 4097.
  for (size_t i = 4096; i < 3 * 4096; ++i) bytes[i] = static_cast<char>(0xA5 ^ (i * 31));
  WriteFile(file, bytes);
}

TEST_F(PrefsTest, DamagedFileIsMovedAsideAndReplaced) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> damage;
  };
  const Case cases[] = {
      {"garbage bytes",
       [](const std::filesystem::path& f) {
         WriteFile(f, std::string(5000, '\x5a') + "not a database");
         WriteFile(f.string() + "-wal", "stale log");
       }},
      {"text file", [](const std::filesystem::path& f) { WriteFile(f, "LEVEL=3\nGEM=10\n"); }},
      {"database of another shape",
       [](const std::filesystem::path& f) {
         std::string error;
         Database::Open(f, {"CREATE TABLE prefs (name TEXT)", {}, nullptr}, &error);
       }},
      {"corrupt page", WriteCorruptPage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the copy and the fresh file left by the previous case, so that exactly one damaged
    // copy can be expected each time.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
      std::filesystem::remove(entry.path());
    }
    c.damage(File());
    // Read before the open, which moves the file away; the copy is compared with these bytes
    // later.
    const std::string original = ReadFile(File());
    const bool hadWal = std::filesystem::exists(File().string() + "-wal");

    LogCapture log;
    auto prefs = Prefs::OpenInDataDir(dir_.Path());
    ASSERT_EQ(log.Lines().size(), 1u);
    const std::string& line = log.Lines()[0];
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(line.rfind("warning: ", 0), 0u) << line;

    std::vector<std::filesystem::path> copies = DamagedCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadFile(copies[0]), original);
    EXPECT_NE(line.find(File().string()), std::string::npos) << line;
    // The warning has to name both the original path and the copy, so that a player can find the
    // old data.
    EXPECT_NE(line.find(copies[0].string()), std::string::npos) << line;
    if (hadWal) {
      // SQLite may empty an unreadable log while checking; it must not stay beside the new file.
      EXPECT_NE(ReadFile(File().string() + "-wal"), "stale log");
    }

    ASSERT_TRUE(prefs->IsPersistent());
    EXPECT_FALSE(prefs->HasKey("LEVEL"));
    EXPECT_TRUE(prefs->SetInt("LEVEL", 2));
    // Closed before the reopen, because an assignment evaluates its right side first and would
    // have two stores open on the file at once.
    prefs.reset();
    prefs = Prefs::OpenInDataDir(dir_.Path());
    EXPECT_EQ(prefs->GetInt("LEVEL", 1), 2);
    EXPECT_EQ(log.Lines().size(), 1u);  // the fresh file opens quietly
  }
}

// A file that holds something called "prefs" which cannot serve every read and write of the store
// is damaged too: moved aside whole, replaced, one warning line, and the game starts.
TEST_F(PrefsTest, TablesOfAnotherShapeAreDamage) {
  // Each entry is the SQL that creates the file, with adjacent literals joined into one string.
  // The last two have a usable table and differ only by a trigger: one makes every delete of a row
  // fail, the other empties the table after each insert, so a write would seem to succeed and then
  // be gone. The CHECK entry would refuse the 3 written below. Looking at column names alone would
  // not catch these.
  const char* const shapes[] = {
      "CREATE TABLE prefs (key TEXT, value)",                            // no primary key
      "CREATE TABLE prefs (key TEXT, value, PRIMARY KEY (key, value))",  // composite key
      "CREATE TABLE t (key TEXT PRIMARY KEY, value); "
      "CREATE VIEW prefs AS SELECT key, value FROM t",                       // a view
      "CREATE VIRTUAL TABLE prefs USING fts5(key, value)",                   // a virtual table
      "CREATE TABLE prefs (key INTEGER PRIMARY KEY, value)",                 // keys must be numbers
      "CREATE TABLE prefs (key TEXT PRIMARY KEY, value TEXT)",               // numbers become text
      "CREATE TABLE prefs (key TEXT PRIMARY KEY, value INTEGER) STRICT",     // floats refused
      "CREATE TABLE prefs (key TEXT PRIMARY KEY, value CHECK (value > 9))",  // its own constraint
      "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL); "
      "CREATE TRIGGER keep BEFORE DELETE ON prefs BEGIN SELECT RAISE(ABORT, 'kept'); END",
      "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL); "
      "CREATE TRIGGER lose AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END",
  };
  for (const char* shape : shapes) {
    SCOPED_TRACE(shape);
    // Removes the folder itself along with the previous case's copy, so it has to be created again
    // before a file can be opened in it.
    std::filesystem::remove_all(dir_.Path());
    std::filesystem::create_directories(dir_.Path());
    std::string error;
    ASSERT_NE(Database::Open(File(), {shape, {}, nullptr}, &error), nullptr) << error;
    const std::string original = ReadFile(File());

    LogCapture log;
    auto prefs = Prefs::OpenInDataDir(dir_.Path());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind("warning: Database ", 0), 0u) << log.Lines()[0];
    const std::vector<std::filesystem::path> copies = DamagedCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(ReadFile(copies[0]) == original) << "the copy differs from the damaged file";
    ASSERT_TRUE(prefs->IsPersistent());
    // The replacement must take an integer, a float and a delete, the operations that the shapes
    // above break in different ways.
    EXPECT_TRUE(prefs->SetInt("LEVEL", 3));
    EXPECT_TRUE(prefs->SetFloat("volume", 0.5f));
    EXPECT_EQ(prefs->GetInt("LEVEL", 1), 3);
    EXPECT_TRUE(prefs->DeleteKey("LEVEL"));
  }
}

// The trial writes of the open leave nothing behind in a sound file.
TEST_F(PrefsTest, OpeningASoundFileChangesNothing) {
  // The temporary store closes at the end of this statement, so the open on the next line is the
  // one that meets an existing, sound file.
  OpenPrefs()->SetInt("LEVEL", 5);
  auto prefs = OpenPrefs();
  EXPECT_EQ(prefs->GetInt("LEVEL", 1), 5);
  EXPECT_FALSE(prefs->HasKey("duckrail.trial"));
  EXPECT_TRUE(DamagedCopies().empty());
}

TEST_F(PrefsTest, TwoDamagedFilesInARowKeepBothCopies) {
  WriteFile(File(), std::string(100, 'x'));
  // Replaces the first damaged file and closes the new store at once, so that the file can be
  // overwritten whole on the next line.
  Prefs::OpenInDataDir(dir_.Path()).reset();
  WriteFile(File(), std::string(100, 'y'));
  LogCapture log;
  Prefs::OpenInDataDir(dir_.Path()).reset();
  EXPECT_EQ(log.Lines().size(), 1u);
  std::vector<std::filesystem::path> copies = DamagedCopies();
  ASSERT_EQ(copies.size(), 2u);
  // The x and y contents tell the copies apart: the second must get a name of its own instead of
  // overwriting the first.
  EXPECT_NE(ReadFile(copies[0]), ReadFile(copies[1]));
}

TEST_F(PrefsTest, AFolderThatCanNeverBeMadeStillGivesAStoreThatSaysSo) {
  // A directory path below a plain file can never be created, whoever runs the test.
  WriteFile(dir_.Path() / "plain-file", "x");
  std::filesystem::path dataDir = dir_.Path() / "plain-file" / "duckrail";

  std::string error;
  // Open reports failure with null and a message, whereas OpenInDataDir below still returns a
  // store, one that holds its values without saving them.
  EXPECT_EQ(Prefs::Open(dataDir / Prefs::kFileName, &error), nullptr);
  EXPECT_FALSE(error.empty());

  LogCapture log;
  auto prefs = Prefs::OpenInDataDir(dataDir);
  ASSERT_NE(prefs, nullptr);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].rfind("warning: ", 0), 0u);
  EXPECT_NE(log.Lines()[0].find(dataDir.string()), std::string::npos);
  EXPECT_EQ(prefs->SaveFault(), WriteFault::ReadOnly);
  EXPECT_FALSE(prefs->SetInt("LEVEL", 3));  // kept, not saved
  EXPECT_EQ(prefs->GetInt("LEVEL", 1), 3);
  // The obstacle is permanent, so a retry fails as well.
  EXPECT_FALSE(prefs->RetrySaving(true));
}

// Another process that holds the write lock for a moment: the store it has open does what a
// second copy of the game does.
class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& file) {
    // One pipe brings the child's answer, y or n, to the parent; the other carries the byte that
    // tells the child to let go. If a pipe cannot be made, pid_ stays -1 and Held() is false.
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      std::string error;
      auto db = Database::Open(file,
                               {"CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY "
                                "NOT NULL, value NOT NULL)",
                                {},
                                nullptr},
                               &error);
      // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first write, so
      // the lock is already held when the answer is sent.
      const char held = db && db->Execute("BEGIN IMMEDIATE") ? 'y' : 'n';
      (void)!write(fromChild[1], &held, 1);
      char go = 0;
      (void)!read(toChild[0], &go, 1);
      if (db) db->Execute("ROLLBACK");
      // Leaves without running the destructors of objects inherited from the test, such as its
      // temporary folder.
      _exit(0);
    }
    close(toChild[0]);
    // The parent has to drop its own copy of the write end; otherwise the read below could wait
    // forever if the child died without answering.
    close(fromChild[1]);
    release_ = toChild[1];
    char held = 0;
    // Blocks until the child has answered, so once the constructor returns the lock is either held
    // or known to have failed.
    held_ = read(fromChild[0], &held, 1) == 1 && held == 'y';
    close(fromChild[0]);
  }
  ~LockHolder() { Release(); }
  bool Held() const { return held_; }
  void Release() {
    // Makes a second call do nothing, so the destructor may run after an explicit Release.
    if (pid_ <= 0) return;
    (void)!write(release_, "x", 1);
    close(release_);
    // Waits until the child has exited, so its lock is gone by the time Release returns.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

// Whatever keeps the file from taking writes, the store starts from the saved progress, says
// why in the player's words, keeps every change and writes it once the file takes it again.
TEST_F(PrefsTest, AFileThatCannotBeWrittenKeepsTheSaveAndSavesItLater) {
  // What a case hands back once its obstacle is in place: the folder to open, the action that
  // removes the obstacle, and a reason if it could not be set up here. An empty reason means the
  // case can run.
  struct Obstacle {
    std::filesystem::path dataDir;
    std::function<void()> clear;
    std::string skip;
  };
  // These live outside the cases because an obstacle must outlast the function that makes it, and
  // the clear actions refer to them later.
  std::unique_ptr<testing::ScratchMount> mount;
  std::unique_ptr<LockHolder> holder;
  // Closes the store on return, so LEVEL 5 and GEM 120 are in the file before anything blocks it.
  // They are the saved progress that each case expects to read back.
  const auto saveLevelFive = [](const std::filesystem::path& dir) {
    std::string error;
    auto prefs = Prefs::Open(dir / Prefs::kFileName, &error);
    return prefs != nullptr && prefs->SetInt("LEVEL", 5) && prefs->SetInt("GEM", 120);
  };
  const struct {
    const char* what;
    WriteFault fault;
    const char* words;
    std::function<Obstacle()> make;
  } cases[] = {
      {"another process holds the lock", WriteFault::InUse, "another copy of the game",
       [&]() -> Obstacle {
         saveLevelFive(dir_.Path());
         holder = std::make_unique<LockHolder>(File());
         if (!holder->Held()) return {{}, {}, "the second process could not take the lock"};
         return {dir_.Path(), [&] { holder->Release(); }, {}};
       }},
      {"a read-only disk", WriteFault::ReadOnly, "read-only",
       [&]() -> Obstacle {
         mount = std::make_unique<testing::ScratchMount>(1 << 20);
         if (!mount->Mounted()) return {{}, {}, mount->Why()};
         saveLevelFive(mount->Path());
         if (!mount->SetReadOnly(true)) return {{}, {}, "cannot make the mount read-only"};
         return {mount->Path(), [&] { mount->SetReadOnly(false); }, {}};
       }},
      {"a full disk", WriteFault::DiskFull, "the disk is full",
       [&]() -> Obstacle {
         mount = std::make_unique<testing::ScratchMount>(256 << 10);
         if (!mount->Mounted()) return {{}, {}, mount->Why()};
         saveLevelFive(mount->Path());
         // Filled only after the save, which needs room of its own.
         mount->Fill();
         return {mount->Path(), [&] { mount->Free(); }, {}};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Obstacle obstacle = c.make();
    if (!obstacle.skip.empty()) {
      // A case that cannot be set up is skipped by hand, because GTEST_SKIP would return from the
      // whole test and drop the remaining cases.
      std::printf("skipped \"%s\": %s\n", c.what, obstacle.skip.c_str());
      continue;
    }
    LogCapture log;
    auto prefs = Prefs::OpenInDataDir(obstacle.dataDir, 200);
    EXPECT_EQ(prefs->GetInt("LEVEL", 1), 5);
    EXPECT_EQ(prefs->GetInt("GEM", 0), 120);
    EXPECT_EQ(prefs->SaveFault(), c.fault);
    EXPECT_EQ(prefs->SaveProblem(),
              "Progress can't be saved: " + std::string(DescribeWriteFault(c.fault)));
    EXPECT_NE(prefs->SaveProblem().find(c.words), std::string::npos);
    ASSERT_EQ(log.Lines().size(), 1u);
    // The raw SQLite wording must not show through in the warning.
    EXPECT_EQ(log.Lines()[0].find("disk I/O error"), std::string::npos) << log.Lines()[0];

    // False means "not saved", not "rejected": the reads below already see level 6 and no GEM.
    EXPECT_FALSE(prefs->SetInt("LEVEL", 6));
    EXPECT_FALSE(prefs->DeleteKey("GEM"));
    EXPECT_EQ(prefs->GetInt("LEVEL", 1), 6);
    EXPECT_FALSE(prefs->HasKey("GEM"));
    EXPECT_FALSE(prefs->RetrySaving(true));  // still in the way
    // Keys that go together (a purchase) wait for nothing: none of them changes.
    const std::pair<std::string_view, int> purchase[] = {{"COINS", 20}, {"ITEM_HAT", 1}};
    // Unlike a single write, a group that cannot be saved is not kept for later either, so no key
    // of it shows up even in memory.
    EXPECT_FALSE(prefs->SetIntsTogether(purchase));
    EXPECT_FALSE(prefs->HasKey("ITEM_HAT"));

    obstacle.clear();
    // Writes out what was held back, the new LEVEL and the deletion of GEM, which the reopened
    // store confirms further down.
    EXPECT_TRUE(prefs->RetrySaving(true));
    EXPECT_EQ(prefs->SaveFault(), WriteFault::None);
    EXPECT_EQ(prefs->SaveProblem(), "");
    EXPECT_TRUE(prefs->SetInt("STARS", 2));
    // The same group as before now goes through whole.
    EXPECT_TRUE(prefs->SetIntsTogether(purchase));
    prefs.reset();
    std::string error;
    auto reopened = Prefs::Open(obstacle.dataDir / Prefs::kFileName, &error);
    ASSERT_NE(reopened, nullptr) << error;
    EXPECT_EQ(reopened->GetInt("LEVEL", 1), 6);
    EXPECT_FALSE(reopened->HasKey("GEM"));
    EXPECT_EQ(reopened->GetInt("STARS", 0), 2);
    EXPECT_EQ(reopened->GetInt("ITEM_HAT", 0), 1);
    EXPECT_TRUE(DamagedCopies().empty());  // an unwritable file is not a damaged one
    // Closed before the mount is released, since an open file can keep a mount busy.
    reopened.reset();
    mount.reset();
  }
}

// A store that fills the disk while the game runs keeps the change it could not write.
TEST_F(PrefsTest, AWriteThatFindsTheDiskFullIsKeptAndSavedLater) {
  // Declared before the stores and so destroyed after them, even if a check ends the test early.
  testing::ScratchMount mount(256 << 10);
  if (!mount.Mounted()) GTEST_SKIP() << mount.Why();
  std::string error;
  auto prefs = Prefs::Open(mount.Path() / Prefs::kFileName, &error);
  ASSERT_NE(prefs, nullptr) << error;
  // Saved while there is still room, to show later that a failed write leaves other keys alone.
  ASSERT_TRUE(prefs->SetInt("LEVEL", 2));
  mount.Fill();
  // 64 << 10 is 65536 characters.
  const std::string big(64 << 10, 'x');  // more than any room the filler left
  LogCapture log;
  EXPECT_FALSE(prefs->SetString("NOTE", big));
  EXPECT_EQ(prefs->SaveFault(), WriteFault::DiskFull);
  EXPECT_EQ(prefs->GetString("NOTE"), big);
  EXPECT_EQ(prefs->GetInt("LEVEL", 0), 2);
  EXPECT_EQ(log.Lines().size(), 1u);
  mount.Free();
  EXPECT_TRUE(prefs->RetrySaving(true));
  prefs.reset();
  auto reopened = Prefs::Open(mount.Path() / Prefs::kFileName, &error);
  ASSERT_NE(reopened, nullptr) << error;
  EXPECT_EQ(reopened->GetString("NOTE"), big);
}

// Two copies of the game started at once on a fresh data folder both get the file.
TEST_F(PrefsTest, TwoProcessesOpeningAFreshFolderAtOnceBothSave) {
  // The outcome depends on how the two processes interleave, so the race is run 20 times, each in
  // a new folder.
  for (int round = 0; round < 20; ++round) {
    TempDir dir;
    pid_t children[2];
    for (pid_t& child : children) {
      // Both children are started before either is waited for, so that their opens can overlap.
      child = fork();
      if (child == 0) {
        auto prefs = Prefs::OpenInDataDir(dir.Path());
        // The child must leave here; otherwise it would go on with the loop, fork children of its
        // own and remove the parent's folder.
        _exit(prefs->SaveFault() == WriteFault::None && prefs->SetInt("LEVEL", 2) ? 0 : 1);
      }
    }
    for (pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
  }
}

TEST_F(PrefsTest, CurrentIsTheInstalledStore) {
  Prefs& builtIn = Prefs::Current();
  EXPECT_FALSE(builtIn.IsPersistent());
  auto mine = OpenPrefs();
  // Installs a plain pointer while the test keeps ownership, so it has to be taken out again
  // before the store is destroyed.
  Prefs::SetCurrent(mine.get());
  EXPECT_EQ(&Prefs::Current(), mine.get());
  Prefs::Current().SetInt("LEVEL", 8);
  EXPECT_EQ(mine->GetInt("LEVEL"), 8);
  // Null brings back the same built-in store as before, and the write made in between went only to
  // the installed one.
  Prefs::SetCurrent(nullptr);
  EXPECT_EQ(&Prefs::Current(), &builtIn);
  EXPECT_FALSE(builtIn.HasKey("LEVEL"));
}

}  // namespace
}  // namespace duckrail
