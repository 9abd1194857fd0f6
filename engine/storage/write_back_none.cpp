#include "engine/storage/write_back.h"

namespace duckrail {

void WriteBackAfterCommits(sqlite3* /*db*/) {}

}  // namespace duckrail
