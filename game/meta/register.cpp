/*
 * Ties the progress behaviours to the engine's content system and checks the shop's catalogue
 * against the hunter template. RegisterMetaTypes pairs names with C++ types, fields and methods,
 * and hands CheckCatalogue over as a content check. CheckCatalogue reads the catalogue from the
 * tree's own folder, looks up on the hunter what each item would show, and appends its findings to
 * the caller's fault list.
 */
#include "game/meta/register.h"

#include <filesystem>

#include <fmt/format.h>

#include "engine/content/component_types.h"
#include "engine/content/content.h"
#include "engine/content/loader.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "game/meta/item_catalogue.h"
#include "game/meta/level_map.h"
#include "game/meta/progress_button.h"
#include "game/meta/progress_hud.h"
#include "game/meta/shop.h"
#include "game/meta/tips.h"
#include "game/meta/worn_items.h"

namespace duckrail {

namespace {

// The shop's catalogue is checked with the whole content folder (a single scene's load does
// not depend on it: a broken catalogue leaves the shop without the broken items).
void CheckCatalogue(const ContentTree& tree, std::vector<std::string>& faults) {
  // A tree that lacks scene 0 or scene 1 does not count as the whole folder, so it is left
  // unchecked and gets no fault.
  if (!tree.FindScene(0) || !tree.FindScene(1)) return;
  const std::string file =
      (std::filesystem::path(tree.contentDir) / "settings/items.json").string();
  // Kept apart from `faults`, so that the test for an empty list below sees only what reading this
  // catalogue gave, not what was in the caller's list before.
  std::vector<std::string> found;
  const std::vector<ShopItemInfo> items = ReadShopItems(file, found);
  // The count is judged only after a reading without faults, so a list that is short because of
  // broken items is not reported a second time. Five sound items add this fault, six do not.
  if (found.empty() && items.size() < 6) {
    found.push_back(file + ": the shop needs at least six items");
  }
  // What each item shows must be on the hunter: the parts a colour paints, a hat's object.
  const ContentNode hunter = tree.TemplateRoot("Hunter");
  // An empty node tests false. Without a hunter the thrower stays empty too, and FindNamed is not
  // called on an empty node.
  const ContentNode thrower = hunter ? hunter.FindNamed("Thrower") : ContentNode();
  for (const ShopItemInfo& item : items) {
    if (!hunter) break;
    if (item.slot == "hat") {
      // Hats are searched below "Thrower" only, not on the whole hunter. If the thrower itself is
      // absent, each hat in the catalogue gets its own fault.
      if (!thrower || !thrower.FindNamed(item.object)) {
        found.push_back(fmt::format("{}: {}: the hunter's \"Thrower\" has no hat \"{}\"", file,
                                    item.id, item.object));
      }
      continue;
    }
    // For a slot other than "hat", the slot's text is also the name of the gun object on the
    // hunter, so the two must stay equal.
    const ContentNode gun = hunter.FindNamed(item.slot);
    for (const std::string& part : item.parts) {
      // One fault per part: an item with two parts gives one fault when one part is missing, and
      // two when the gun itself is not found. An item without parts passes whether or not the gun
      // exists.
      if (!gun || !gun.FindNamed(part)) {
        found.push_back(fmt::format("{}: {}: the hunter's {} has no part \"{}\"", file, item.id,
                                    item.slot, part));
      }
    }
  }
  faults.insert(faults.end(), found.begin(), found.end());
}

}  // namespace

// The quoted names are independent of the C++ identifiers: renaming a member leaves its registered
// name as it was, while changing a string changes the name that content has to use.
void RegisterMetaTypes() {
  ComponentType<ProgressHud>("ProgressHud")
      .Field("startInfo", &ProgressHud::startInfo)
      .Field("startLevelText", &ProgressHud::startLevelText)
      .Field("startGemText", &ProgressHud::startGemText)
      .Field("scoreText", &ProgressHud::scoreText)
      .Field("scorePopup", &ProgressHud::scorePopup)
      .Field("popupRise", &ProgressHud::popupRise)
      .Field("popupLife", &ProgressHud::popupLife)
      .Field("winSummary", &ProgressHud::winSummary)
      .Field("stars", &ProgressHud::stars)
      .Field("sumText", &ProgressHud::sumText)
      .Field("totalText", &ProgressHud::totalText)
      .Field("loseSummary", &ProgressHud::loseSummary)
      .Field("loseDucksText", &ProgressHud::loseDucksText)
      .Field("losePlatformText", &ProgressHud::losePlatformText)
      .Field("loseBestText", &ProgressHud::loseBestText);
  ComponentType<LevelMap>("LevelMap")
      .Field("panel", &LevelMap::panel)
      .Field("roundText", &LevelMap::roundText)
      .Field("cells", &LevelMap::cells)
      .Field("wonColor", &LevelMap::wonColor)
      .Field("currentColor", &LevelMap::currentColor)
      .Field("lockedColor", &LevelMap::lockedColor)
      .Method("Open", &LevelMap::Open)
      .Method("Close", &LevelMap::Close);
  // Choose is left out because it needs an item id; Shop::OnCreate binds that id to each row's
  // click in code.
  ComponentType<Shop>("Shop")
      .Field("panel", &Shop::panel)
      .Field("gemText", &Shop::gemText)
      .Field("statusText", &Shop::statusText)
      .Field("rows", &Shop::rows)
      .Field("buyColor", &Shop::buyColor)
      .Field("ownedColor", &Shop::ownedColor)
      .Field("wornColor", &Shop::wornColor)
      .Field("dearColor", &Shop::dearColor)
      .Method("Open", &Shop::Open)
      .Method("Close", &Shop::Close);
  // TipText is a plain record, not a behaviour. TipWatcher holds a list of them by value in
  // `tips`, so its fields need a registration of their own.
  RecordType<TipText>("TipText")
      .Field("name", &TipText::name)
      .Field("title", &TipText::title)
      .Field("text", &TipText::text);
  ComponentType<TipWatcher>("TipWatcher")
      .Field("panel", &TipWatcher::panel)
      .Field("titleText", &TipWatcher::titleText)
      .Field("bodyText", &TipWatcher::bodyText)
      .Field("tips", &TipWatcher::tips)
      .Field("reach", &TipWatcher::reach)
      .Method("Close", &TipWatcher::Close);
  ComponentType<WornItems>("WornItems")
      .Field("shotgun", &WornItems::shotgun)
      .Field("bazooka", &WornItems::bazooka)
      .Field("hatHolder", &WornItems::hatHolder)
      .Field("cap", &WornItems::cap);
  ComponentType<ProgressButton>("ProgressButton")
      .Method("OpenMap", &ProgressButton::OpenMap)
      .Method("OpenShop", &ProgressButton::OpenShop)
      .Method("CloseMap", &ProgressButton::CloseMap)
      .Method("CloseShop", &ProgressButton::CloseShop)
      .Method("CloseTip", &ProgressButton::CloseTip);
  // A function's static is initialised once per run, so calling RegisterMetaTypes again does not
  // add the check, and with it each of its faults, a second time.
  static const bool added = [] {
    AddContentCheck(CheckCatalogue);
    return true;
  }();
  (void)added;
}

}  // namespace duckrail
