#include "engine/physics/slot_pool.h"

#include <gtest/gtest.h>

#include <string>

namespace duckrail {
namespace {

struct Record {
  std::string name;
  int hits = 0;
};

TEST(SlotPoolTest, FreedSlotsComeBackResetAndLiveOnesKeepTheirRecords) {
  SlotPool<Record> pool;
  const int a = pool.Add();
  const int b = pool.Add();
  const int c = pool.Add();
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 2);
  pool[a].name = "a";
  pool[b].name = "b";
  pool[b].hits = 3;
  pool[c].name = "c";

  pool.Free(b);
  pool.Free(a);
  EXPECT_FALSE(pool.InUse(a));
  EXPECT_FALSE(pool.InUse(b));
  EXPECT_TRUE(pool.InUse(c));
  EXPECT_EQ(pool[b].name, "") << "a freed slot reads as a reset record";

  // The last freed slot is handed out first, as a fresh record; nothing grows.
  const int again = pool.Add();
  EXPECT_EQ(again, a);
  EXPECT_EQ(pool[again].hits, 0);
  EXPECT_EQ(pool[again].name, "");
  EXPECT_EQ(pool.Add(), b);
  EXPECT_EQ(pool[b].hits, 0) << "the record freed with hits = 3 starts over";
  EXPECT_EQ(pool.Add(), 3);
  EXPECT_EQ(pool.Size(), 4);
  EXPECT_EQ(pool[c].name, "c");
  EXPECT_EQ(pool.SlotOf(pool[c]), c);

  int names = 0;
  for (const Record& r : pool) names += r.name.empty() ? 0 : 1;
  EXPECT_EQ(names, 1);

  EXPECT_FALSE(pool.InUse(-1));
  EXPECT_FALSE(pool.InUse(4));
}

TEST(SlotPoolDeathTest, ASlotOutsideThePoolOrAFreedSlotFreedAgainAborts) {
#if !GTEST_HAS_DEATH_TEST
  GTEST_SKIP() << "death tests fork a child process, which the browser build cannot";
#else
  SlotPool<Record> pool;
  const int a = pool.Add();
  EXPECT_DEATH(pool[-1].hits = 1, "assertion failed");
  EXPECT_DEATH(pool[a + 1].hits = 1, "assertion failed");
  EXPECT_DEATH(pool[-2].hits = 1, "assertion failed")
      << "the world's marker for a joint to the world";
  pool.Free(a);
  EXPECT_DEATH(pool.Free(a), "assertion failed");
  const Record outside;
  EXPECT_DEATH(pool.SlotOf(outside), "assertion failed");
#endif
}

}  // namespace
}  // namespace duckrail
