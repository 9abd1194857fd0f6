// The shop's catalogue: cosmetic items bought with gems, read from content/settings/items.json.
// An item belongs to one slot (the bazooka's colour, the shotgun's colour, the hunter's hat);
// one item per slot is worn at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace duckrail {

/// One item of the shop.
struct ShopItemInfo {
  /// The item's key in the save ("ITEM_<id>") and in the shop panel ("Item <id>").
  std::string id;
  /// The name the shop shows.
  std::string title;
  /// "bazooka", "shotgun" or "hat".
  std::string slot;
  /// Price in gems (at least 1).
  int price = 0;
  /// For a gun colour: the colour and the parts of the gun model it paints.
  glm::vec4 color{1.0f};
  std::vector<std::string> parts;
  /// For a hat: the name of its object on the hunter's thrower body.
  std::string object;
};

/// The catalogue of the running content (read once per run; faults are logged, and an item
/// with a fault is left out).
const std::vector<ShopItemInfo>& ShopItems();
/// The item with this id, or null.
const ShopItemInfo* FindShopItem(std::string_view id);
/// The slots items can be worn in.
const std::vector<std::string>& ShopSlots();

/// Reads a catalogue file; each fault is one line in `faults` (file, item, what).
std::vector<ShopItemInfo> ReadShopItems(const std::string& file, std::vector<std::string>& faults);

}  // namespace duckrail
