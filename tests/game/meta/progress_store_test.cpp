// The progress kept beside "LEVEL" and "GEM": stars and best scores, the map's locks, the
// shop's purchases (one transaction, also under kill -9) and a hostile save read soundly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/run_state.h"
#include "engine/storage/prefs.h"
#include "game/meta/item_catalogue.h"
#include "game/meta/progress_store.h"
#include "tests/support/temp_dir.h"

namespace duckrail {
namespace {

using testing::TempDir;

ShopItemInfo Item(std::string id, int price, std::string slot = "hat") {
  ShopItemInfo item;
  item.id = std::move(id);
  item.title = "ITEM";
  item.slot = std::move(slot);
  item.price = price;
  item.object = "Top Hat";
  return item;
}

TEST(ProgressStore, ARunKeepsTheBestStarsAndTheBestScoreApart) {
  auto prefs = Prefs::OpenInMemory();
  EXPECT_TRUE(progress::RecordRun(*prefs, 1, 2, 100));
  EXPECT_TRUE(progress::RecordRun(*prefs, 1, 1, 150));  // fewer stars, a better score
  EXPECT_FALSE(progress::RecordRun(*prefs, 1, 0, 90));  // a lost run below both
  EXPECT_EQ(progress::Stars(*prefs, 1), 2);
  EXPECT_EQ(progress::Best(*prefs, 1), 150);
  EXPECT_TRUE(progress::RecordRun(*prefs, 1, 3, 50));
  EXPECT_EQ(progress::Stars(*prefs, 1), 3);
  EXPECT_EQ(progress::Best(*prefs, 1), 150);
  EXPECT_EQ(progress::Stars(*prefs, 2), 0);
  EXPECT_FALSE(progress::RecordRun(*prefs, 9, 3, 50));  // no such level
  EXPECT_FALSE(prefs->HasKey("STARS_9"));
}

TEST(ProgressStore, AnOldSaveOpensOnTheMapWithItsLevelAndGems) {
  // A save of the game before the map: only "LEVEL" and "GEM".
  auto prefs = Prefs::OpenInMemory();
  prefs->SetInt("LEVEL", 4);
  prefs->SetInt("GEM", 1234);
  EXPECT_EQ(progress::CurrentLevel(*prefs), 4);
  EXPECT_EQ(progress::Gems(*prefs), 1234);
  EXPECT_EQ(progress::Round(*prefs), 1);
  for (int level = 1; level <= 8; ++level) {
    EXPECT_EQ(progress::IsWon(*prefs, level), level < 4) << level;
    EXPECT_EQ(progress::IsUnlocked(*prefs, level), level <= 4) << level;
    EXPECT_EQ(progress::Stars(*prefs, level), 0) << level;
  }
  // Once the game has looped, every level is open.
  progress::StartNextRound(*prefs);
  EXPECT_EQ(progress::Round(*prefs), 2);
  EXPECT_TRUE(progress::IsUnlocked(*prefs, 8));
  // Nothing of the old keys was rewritten.
  EXPECT_EQ(prefs->GetInt("LEVEL"), 4);
  EXPECT_EQ(prefs->GetInt("GEM"), 1234);
}

TEST(ProgressStore, AHostileSaveReadsSoundlyWithOneLineEachAndIsNotRewritten) {
  RunState::ResetThreadRun();  // each odd key is reported once per run
  auto prefs = Prefs::OpenInMemory();
  prefs->SetInt("STARS_1", 99);
  prefs->SetInt("STARS_2", -4);
  prefs->SetString("STARS_3", "three");
  prefs->SetInt("BEST_1", -70);
  prefs->SetInt("GEM", -500);
  prefs->SetInt("ROUND", 0);
  prefs->SetInt("LEVEL", 42);
  prefs->SetInt("ITEM_top_hat", 7);
  prefs->SetString("WORN_hat", "no_such_item");
  LogCapture log;
  struct Case {
    int got;
    int want;
  };
  for (const auto& [got, want] :
       {Case{progress::Stars(*prefs, 1), 3}, Case{progress::Stars(*prefs, 2), 0},
        Case{progress::Stars(*prefs, 3), 0}, Case{progress::Best(*prefs, 1), 0},
        Case{progress::Gems(*prefs), 0}, Case{progress::Round(*prefs), 1},
        Case{progress::CurrentLevel(*prefs), 1}}) {
    EXPECT_EQ(got, want);
  }
  EXPECT_FALSE(progress::Owns(*prefs, "top_hat"));
  EXPECT_EQ(progress::Worn(*prefs, "hat"), "");
  // Read again: each odd key was reported once.
  progress::Stars(*prefs, 1);
  EXPECT_EQ(log.Count("warning: save: \"STARS_1\" holds 99, which no game writes; it reads as 3"),
            1);
  EXPECT_EQ(log.Count("warning: save: \"GEM\" holds -500, which no game writes; it reads as 0"), 1);
  EXPECT_TRUE(log.ContainsFragment("save: \"ITEM_top_hat\" holds 7"));
  EXPECT_TRUE(log.ContainsFragment("save: \"WORN_hat\" holds \"no_such_item\""));
  // A negative total buys nothing and stays as it was: progress is never taken away.
  EXPECT_EQ(progress::Buy(*prefs, Item("cheap", 1)), progress::Purchase::TooExpensive);
  EXPECT_EQ(prefs->GetInt("GEM"), -500);
  EXPECT_EQ(prefs->GetInt("STARS_1"), 99);
}

TEST(ProgressStore, APurchaseTakesThePriceOnceAndNeverMoreThanTheTotal) {
  auto prefs = Prefs::OpenInMemory();
  prefs->SetInt("GEM", 1000);
  const ShopItemInfo hat = Item("top_hat", 800);
  EXPECT_FALSE(progress::Wear(*prefs, hat));  // not bought yet
  EXPECT_EQ(progress::Buy(*prefs, hat), progress::Purchase::Bought);
  EXPECT_EQ(prefs->GetInt("GEM"), 200);
  EXPECT_TRUE(progress::Owns(*prefs, "top_hat"));
  EXPECT_EQ(progress::Buy(*prefs, hat), progress::Purchase::AlreadyOwned);
  EXPECT_EQ(prefs->GetInt("GEM"), 200);
  EXPECT_EQ(progress::Buy(*prefs, Item("crown", 201)), progress::Purchase::TooExpensive);
  EXPECT_EQ(progress::Buy(*prefs, Item("cap", 200)), progress::Purchase::Bought);
  EXPECT_EQ(prefs->GetInt("GEM"), 0);  // exactly the total: down to zero, never below
}

// A child process buys item after item until it is killed; whatever moment the kill came at,
// the gems and the items changed together: every item kept cost exactly one gem.
TEST(ProgressStore, APurchaseIsOneTransactionUnderKillNine) {
  TempDir dir;
  const auto file = dir.Path() / "prefs.sqlite";
  constexpr int kStart = 1000000;
  {
    std::string error;
    auto prefs = Prefs::Open(file, &error);
    ASSERT_NE(prefs, nullptr) << error;
    prefs->SetInt("GEM", kStart);
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Log::SetEcho(false);
    std::string error;
    auto prefs = Prefs::Open(file, &error);
    if (!prefs) _exit(3);
    for (int i = 0;; ++i) {
      if (progress::Buy(*prefs, Item("item_" + std::to_string(i), 1)) !=
          progress::Purchase::Bought) {
        _exit(4);
      }
    }
  }
  // Let it buy for a while, then kill it mid-stride.
  std::string error;
  auto reader = Prefs::Open(file, &error);
  ASSERT_NE(reader, nullptr) << error;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (reader->GetInt("GEM") > kStart - 200 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the buyer stopped by itself: " << status;

  reader.reset();
  auto prefs = Prefs::Open(file, &error);
  ASSERT_NE(prefs, nullptr) << error;
  int items = 0;
  while (prefs->HasKey("ITEM_item_" + std::to_string(items))) ++items;
  EXPECT_GE(items, 200);
  for (int i = items; i < items + 3; ++i)
    EXPECT_FALSE(prefs->HasKey("ITEM_item_" + std::to_string(i)));
  EXPECT_EQ(prefs->GetInt("GEM"), kStart - items);
}

TEST(ShopCatalogue, TheShippedOneHoldsSixItemsOrMoreAndABrokenOneKeepsItsGoodItems) {
  std::vector<std::string> faults;
  const auto shipped = ReadShopItems("content/settings/items.json", faults);
  EXPECT_TRUE(faults.empty()) << faults.front();
  EXPECT_GE(shipped.size(), 6u);
  for (const std::string& slot : ShopSlots()) {
    EXPECT_TRUE(std::any_of(shipped.begin(), shipped.end(), [&](const ShopItemInfo& item) {
      return item.slot == slot;
    })) << slot;
  }

  TempDir dir;
  const auto file = (dir.Path() / "items.json").string();
  std::ofstream(file) << R"({"items": [
    {"id": "good", "title": "GOOD", "slot": "hat", "price": 5, "object": "Top Hat"},
    {"id": "good", "title": "AGAIN", "slot": "hat", "price": 5, "object": "Top Hat"},
    {"id": "Bad Id", "title": "X", "slot": "hat", "price": 5, "object": "Top Hat"},
    {"id": "free", "title": "FREE", "slot": "hat", "price": 0, "object": "Top Hat"},
    {"id": "odd_slot", "title": "ODD", "slot": "boots", "price": 5},
    {"id": "bare_hat", "title": "BARE", "slot": "hat", "price": 5},
    {"id": "bright", "title": "BRIGHT", "slot": "shotgun", "price": 5, "color": [2, 0, 0],
     "parts": ["Barrel"]},
    7
  ]})";
  faults.clear();
  const auto items = ReadShopItems(file, faults);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].id, "good");
  EXPECT_EQ(faults.size(), 7u);
  for (const char* what : {"used twice", "\"id\" must be", "\"price\" must be", "\"slot\" must be",
                           "a hat needs", "a gun colour needs", "expected an object"}) {
    EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](const std::string& f) {
      return f.find(what) != std::string::npos;
    })) << what;
  }
  faults.clear();
  std::ofstream(file) << "{ not json";
  EXPECT_TRUE(ReadShopItems(file, faults).empty());
  EXPECT_EQ(faults.size(), 1u);
}

}  // namespace
}  // namespace duckrail
