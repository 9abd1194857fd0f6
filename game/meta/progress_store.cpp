/*
 * Keeps the player's progress in Prefs, under keys built from a prefix and a level, item, slot or
 * tip name. Level records only go up, through RecordRun. Buying, wearing and reading what is worn
 * all rest on Owns, so an item counts only while its purchase is in the save.
 */
#include "game/meta/progress_store.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/storage/prefs.h"
#include "game/level/game_manager.h"
#include "game/level/level_loader.h"
#include "game/meta/item_catalogue.h"

namespace duckrail::progress {

namespace {

std::string LevelKey(std::string_view prefix, int level) {
  return fmt::format("{}_{}", prefix, level);
}

std::string ItemKey(std::string_view item) {
  return fmt::format("ITEM_{}", item);
}

std::string WornKey(std::string_view slot) {
  return fmt::format("WORN_{}", slot);
}

}  // namespace

int Gems(const Prefs& prefs) {
  return ReadInRange(prefs, "GEM", 0, kMaxSaved, 0);
}

int Stars(const Prefs& prefs, int level) {
  return ReadInRange(prefs, LevelKey("STARS", level), 0, kMaxStars, 0);
}

int Best(const Prefs& prefs, int level) {
  return ReadInRange(prefs, LevelKey("BEST", level), 0, kMaxSaved, 0);
}

// Stars and score are judged apart, so the two records may come from different runs: with 2 stars
// and a best of 300 saved, a run of 1 star and 450 changes the best alone. Returns whether a
// record was raised and stored.
bool RecordRun(Prefs& prefs, int level, int stars, int score) {
  if (level < 1 || level > LevelLoader::kLevelCount) return false;
  stars = std::clamp(stars, 0, kMaxStars);
  score = std::max(score, 0);
  bool raised = false;
  if (stars > Stars(prefs, level)) raised |= prefs.SetInt(LevelKey("STARS", level), stars);
  if (score > Best(prefs, level)) raised |= prefs.SetInt(LevelKey("BEST", level), score);
  return raised;
}

// Past round 1 every level counts as won. In round 1 with level 4 current, levels 1 to 3 do, and a
// later one needs stars of its own.
bool IsWon(const Prefs& prefs, int level) {
  return Stars(prefs, level) > 0 || level < CurrentLevel(prefs) || Round(prefs) > 1;
}

bool IsUnlocked(const Prefs& prefs, int level) {
  return IsWon(prefs, level) || level == CurrentLevel(prefs);
}

// Starts at one star for the win itself, so it must be called for a won run only; the result is 1
// to 3.
int StarsFor(const GameManager& game) {
  int stars = 1;
  if (game.PlayerHealth >= GameManager::kHearts) ++stars;
  if (game.HuntedDuckAmount >= game.GetDucksCounts()) ++stars;
  return stars;
}

bool Owns(const Prefs& prefs, std::string_view item) {
  const std::string key = ItemKey(item);
  if (!prefs.HasKey(key)) return false;
  // Only a purchase writes it, and it writes 1.
  if (prefs.FindInt(key) == 1) return true;
  ReportOnce(key, prefs, "not bought");
  return false;
}

std::string Worn(const Prefs& prefs, std::string_view slot) {
  const std::string key = WornKey(slot);
  if (!prefs.HasKey(key)) return {};
  const std::string id = prefs.GetString(key);
  const ShopItemInfo* item = FindShopItem(id);
  // The saved id is checked against the running catalogue, so an item since dropped from it or
  // moved to another slot reads as nothing worn.
  if (!item || item->slot != slot || !Owns(prefs, id)) {
    ReportOnce(key, prefs, "nothing worn");
    return {};
  }
  return id;
}

bool Wear(Prefs& prefs, const ShopItemInfo& item) {
  if (!Owns(prefs, item.id)) return false;
  // The key belongs to the slot, so this replaces whatever was worn there.
  return prefs.SetString(WornKey(item.slot), item.id);
}

Purchase Buy(Prefs& prefs, const ShopItemInfo& item) {
  if (Owns(prefs, item.id)) return Purchase::AlreadyOwned;
  const int gems = Gems(prefs);
  // A price below 1 would hand out gems. The second test keeps the balance from going below zero:
  // 120 gems and a price of 100 leave 20.
  if (item.price < 1 || gems < item.price) return Purchase::TooExpensive;
  const std::string key = ItemKey(item.id);
  // The payment and the item go to the save in one call, so that neither is written without the
  // other. `key` must outlive this list, which only views it.
  const std::pair<std::string_view, int> writes[] = {{"GEM", gems - item.price}, {key, 1}};
  if (!prefs.SetIntsTogether(writes)) return Purchase::NotSaved;
  Log::Info("shop: bought {} for {} gems; {} left", item.id, item.price, gems - item.price);
  return Purchase::Bought;
}

// Any value but 0 counts as seen, and so does not show the tip as new.
bool TipSeen(const Prefs& prefs, std::string_view name) {
  return prefs.GetInt(fmt::format("TIP_{}", name), 0) != 0;
}

void MarkTipSeen(Prefs& prefs, std::string_view name) {
  prefs.SetInt(fmt::format("TIP_{}", name), 1);
}

}  // namespace duckrail::progress
