// Where the stores' files live in a copy of the real storage (the browser keeps them in memory
// and writes them back to its own database), every commit is made durable there at once, so a
// closed page never loses a save. On the desktop the files are the storage and nothing is added.
#pragma once

struct sqlite3;

namespace duckrail {

/// Called once for each store's connection that opened on a file.
void WriteBackAfterCommits(sqlite3* db);

}  // namespace duckrail
