// What the player keeps beyond "LEVEL" and "GEM", in the same prefs store: per level the stars
// ("STARS_<n>", 0 to 3) and the best score ("BEST_<n>"), the round of the looping game
// ("ROUND", with "LEVEL" in game/level/level_progress.h), the items bought ("ITEM_<id>" = 1) and
// worn ("WORN_<slot>" = the item's id), and the tips already shown ("TIP_<name>" = 1).
//
// Reads never trust the file: a value outside its range is reported once per run and read as
// the nearest sound one, without rewriting the player's save.
#pragma once

#include <string>
#include <string_view>

#include "game/level/level_progress.h"

namespace duckrail {

class GameManager;
class Prefs;
struct ShopItemInfo;

namespace progress {

inline constexpr int kMaxStars = 3;

/// "GEM" as the shop reads it: below zero reads as 0.
int Gems(const Prefs& prefs);

/// Stars kept for `level` (0 to 3).
int Stars(const Prefs& prefs, int level);
/// Best score kept for `level` (0 when none).
int Best(const Prefs& prefs, int level);
/// Keeps the better of the stored and the given stars and score of `level`; true when either
/// was raised.
bool RecordRun(Prefs& prefs, int level, int stars, int score);
/// True when `level` was won (it has stars, lies before the current level, or the game has
/// looped past it).
bool IsWon(const Prefs& prefs, int level);
/// True when `level` can be played from the map: won, or the current level.
bool IsUnlocked(const Prefs& prefs, int level);

/// The stars a won level earns: one for the win, one for keeping every heart, one for hunting
/// every duck.
int StarsFor(const GameManager& game);

/// True when the item was bought.
bool Owns(const Prefs& prefs, std::string_view item);
/// The id of the item worn in `slot`, or empty (an unknown or not owned id reads as empty).
std::string Worn(const Prefs& prefs, std::string_view slot);
/// Wears an owned item in its slot; false when not owned or not saved.
bool Wear(Prefs& prefs, const ShopItemInfo& item);

/// What a purchase came to.
enum class Purchase { Bought, AlreadyOwned, TooExpensive, NotSaved };
/// Buys `item`: the gems go down by its price and the item is kept, in one transaction, or
/// nothing changes.
Purchase Buy(Prefs& prefs, const ShopItemInfo& item);

/// True when the tip `name` was shown before.
bool TipSeen(const Prefs& prefs, std::string_view name);
/// Remembers that the tip `name` was shown.
void MarkTipSeen(Prefs& prefs, std::string_view name);

}  // namespace progress
}  // namespace duckrail
