/*
 * Runs the shop panel on top of the save. OnCreate links each row's click to Choose, which acts
 * only between Open and Close, buys or wears the item through the progress functions, re-dresses
 * the hunter and ends in Refresh. Gems, ownership and worn items are read from the save each time;
 * the panel itself keeps just its open flag and the click tokens. The hold Open takes on the game
 * is given back once, by Close or by OnDestroy.
 */
#include "game/meta/shop.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/storage/prefs.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "game/meta/item_catalogue.h"
#include "game/meta/progress_store.h"
#include "game/meta/worn_items.h"
#include "game/services/orvanta_services.h"
#include "game/ui/pause_menu.h"

namespace duckrail {

RunRef<Shop> Shop::instance;

namespace {

constexpr std::string_view kRowPrefix = "Item ";

// Searching backwards from position 0 can match only at the start, so this is a prefix test. "Item
// abc" gives "abc"; a name without the prefix gives an empty id.
std::string RowItem(const SceneObject& row) {
  const std::string& name = row.Name();
  return name.rfind(kRowPrefix, 0) == 0 ? name.substr(kRowPrefix.size()) : std::string();
}

}  // namespace

void Shop::OnCreate() {
  // A second shop leaves before wiring its rows: its `tokens_` stays empty, and OnDestroy neither
  // removes a listener nor resets the first shop's `instance`.
  if (instance && instance.Get() != this) {
    Destroy(*this);
    return;
  }
  instance = this;
  if (panel) panel->SetActive(false);
  Ref<Shop> self(this);
  for (const Ref<Button>& row : rows) {
    if (!row) {
      // The placeholder keeps `tokens_` in step with `rows`; OnDestroy pairs the two by index.
      tokens_.push_back(0);
      continue;
    }
    const std::string id = RowItem(row->Owner());
    // The id is captured by value when the row is wired, and `self` is tested at each press
    // instead of relying on a raw `this`.
    tokens_.push_back(row->clicked.AddListener([self, id] {
      if (self) self->Choose(id);
    }));
  }
}

void Shop::OnDestroy() {
  for (std::size_t i = 0; i < rows.size() && i < tokens_.size(); ++i) {
    if (rows[i]) rows[i]->clicked.RemoveListener(tokens_[i]);
  }
  // A shop destroyed while open must give its hold back here, or the game would stay frozen after
  // the panel is gone.
  if (open_) GameFreeze::Release();
  open_ = false;
  if (instance.Get() == this) instance.Reset();
}

void Shop::Open() {
  // A repeated Open must not take a second hold, since Close releases only one.
  if (open_) return;
  open_ = true;
  GameFreeze::Hold();
  if (statusText) statusText->text.clear();
  Refresh();
  if (panel) panel->SetActive(true);
  OrvantaAnalytics::NewDesignEvent("Screen", "Shop");
}

void Shop::Close() {
  if (!open_) return;
  open_ = false;
  if (panel) panel->SetActive(false);
  GameFreeze::Release();
}

void Shop::Choose(const std::string& id) {
  const ShopItemInfo* item = FindShopItem(id);
  if (!open_ || !item) return;
  Prefs& prefs = Prefs::Current();
  std::string status;
  if (progress::Owns(prefs, id)) {
    // Pressing the item already worn saves nothing and sends no event; the status line then keeps
    // its last text.
    if (progress::Worn(prefs, item->slot) != id && progress::Wear(prefs, *item)) {
      Log::Info("shop: wearing {}", id);
      OrvantaAnalytics::NewDesignEvent("Wear", id);
      status = fmt::format("{} ON", item->title);
    }
  } else {
    switch (progress::Buy(prefs, *item)) {
      case progress::Purchase::Bought:
        OrvantaAnalytics::NewDesignEvent("Purchase", fmt::format("{}:{}", id, item->price));
        // A new item goes on at once.
        progress::Wear(prefs, *item);
        status = fmt::format("{} ON", item->title);
        break;
      case progress::Purchase::TooExpensive:
        status = "NOT ENOUGH GEMS";
        break;
      case progress::Purchase::NotSaved:
        status = "COULD NOT SAVE";
        break;
      case progress::Purchase::AlreadyOwned:
        break;
    }
  }
  // An empty status means there is nothing new to say, so the earlier message stays.
  if (statusText && !status.empty()) statusText->text = status;
  WornItems::ApplyAll();
  Refresh();
}

void Shop::Refresh() {
  const Prefs& prefs = Prefs::Current();
  const int gems = progress::Gems(prefs);
  if (gemText) gemText->text = std::to_string(gems);
  for (const Ref<Button>& button : rows) {
    if (!button) continue;
    SceneObject& row = button->Owner();
    const ShopItemInfo* item = FindShopItem(RowItem(row));
    if (!item) {
      // A row for an item the catalogue does not hold is left out.
      row.SetActive(false);
      continue;
    }
    const bool owned = progress::Owns(prefs, item->id);
    const bool worn = owned && progress::Worn(prefs, item->slot) == item->id;
    if (Text* title = row.FindComponent<Text>("Title")) title->text = item->title;
    if (Text* price = row.FindComponent<Text>("Price")) {
      price->text = worn ? "WORN" : owned ? "WEAR" : std::to_string(item->price);
    }
    if (UiImage* image = row.GetComponent<UiImage>()) {
      // The order matters: a worn item is also owned, so worn is tested first. Gems equal to the
      // price are enough: at a price of 100, 100 gems give `buyColor` and 99 give `dearColor`.
      image->color = worn                  ? wornColor
                     : owned               ? ownedColor
                     : gems >= item->price ? buyColor
                                           : dearColor;
    }
  }
}

}  // namespace duckrail
