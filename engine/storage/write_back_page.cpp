// The page keeps the data folder in memory, filled from the browser's IndexedDB before the game
// starts (web/pre.js). After each commit the store's log is checkpointed into the database file,
// and the page writes the folder back.
#include <emscripten.h>
#include <sqlite3.h>

#include "engine/core/log.h"
#include "engine/storage/write_back.h"

// The page's writer (web/pre.js) copies the data folder to IndexedDB.
EM_JS(void, RequestWriteBack, (), {
  if (Module.writeBackSaves) Module.writeBackSaves();
});

namespace duckrail {
namespace {

int AfterCommit(void* /*unused*/, sqlite3* db, const char* schema, int /*logPages*/) {
  // The whole log goes into the file and the log is emptied: the copy written back is the
  // database file alone, complete.
  const int rc =
      sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    Log::Warning("saves: the store's log could not be folded into its file ({})",
                 sqlite3_errstr(rc));
  }
  RequestWriteBack();
  return SQLITE_OK;
}

}  // namespace

void WriteBackAfterCommits(sqlite3* db) {
  // Replaces the automatic checkpoint: this one runs after every commit.
  sqlite3_wal_hook(db, &AfterCommit, nullptr);
}

}  // namespace duckrail
