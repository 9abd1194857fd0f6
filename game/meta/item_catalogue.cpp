/*
 * Turns the shop's JSON file into a list of checked items and answers lookups on it. ReadShopItems
 * judges the entries one by one: the first failed check adds a line to `faults` and drops that
 * entry alone, so the rest of the shop survives. ShopItems runs the reader on the first call of a
 * run, logs the faults and keeps the list in the run's state, where FindShopItem searches it.
 */
#include "game/meta/item_catalogue.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/content/templates.h"
#include "engine/core/log.h"
#include "engine/core/run_state.h"

namespace duckrail {

namespace {

constexpr std::string_view kFile = "settings/items.json";

// `loaded` is kept apart from `items` so that a catalogue that came out empty still counts as
// read.
struct CatalogueState {
  bool loaded = false;
  std::vector<ShopItemInfo> items;
};

// Takes three or four numbers from 0 to 1, both ends included. With three, alpha keeps the 1 it
// starts with: [1, 0.5, 0] gives (1, 0.5, 0, 1).
std::optional<glm::vec4> ReadColour(const nlohmann::json& value) {
  if (!value.is_array() || value.size() < 3 || value.size() > 4) return std::nullopt;
  glm::vec4 c{1.0f};
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!value[i].is_number()) return std::nullopt;
    const double v = value[i].get<double>();
    if (!(v >= 0.0 && v <= 1.0)) return std::nullopt;
    c[static_cast<int>(i)] = static_cast<float>(v);
  }
  return c;
}

bool IsIdentifier(const std::string& id) {
  return !id.empty() && id.size() <= 32 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

}  // namespace

// ReadShopItems accepts these slots alone. A new one also needs its name in the fault text there,
// and it is read as a gun colour unless it gets its own branch as "hat" has.
const std::vector<std::string>& ShopSlots() {
  static const std::vector<std::string> slots{"bazooka", "shotgun", "hat"};
  return slots;
}

std::vector<ShopItemInfo> ReadShopItems(const std::string& file, std::vector<std::string>& faults) {
  std::vector<ShopItemInfo> items;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    faults.push_back(file + ": cannot be read");
    return items;
  }
  // With exceptions switched off, malformed JSON comes back as a discarded value, so the test
  // below has to ask for that first.
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("items") ||
      !doc["items"].is_array()) {
    faults.push_back(file + ": expected an object with a list \"items\"");
    return items;
  }
  const auto& list = doc["items"];
  for (std::size_t i = 0; i < list.size() && i < 64; ++i) {
    const auto& entry = list[i];
    const std::string where = fmt::format("{}: /items/{}", file, i);
    if (!entry.is_object()) {
      faults.push_back(where + ": expected an object");
      continue;
    }
    // A missing key and a value of the wrong type both become an empty string, which the checks
    // below turn into a fault where the field is required.
    auto text = [&](const char* key) {
      auto it = entry.find(key);
      return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    ShopItemInfo item;
    item.id = text("id");
    item.title = text("title");
    item.slot = text("slot");
    item.object = text("object");
    if (!IsIdentifier(item.id)) {
      faults.push_back(where + ": \"id\" must be 1 to 32 of a-z, 0-9 and _");
      continue;
    }
    // Compares with the accepted items only: the first valid entry keeps the id, and an id whose
    // earlier entry was dropped is still free.
    if (std::any_of(items.begin(), items.end(),
                    [&](const ShopItemInfo& other) { return other.id == item.id; })) {
      faults.push_back(where + ": the id \"" + item.id + "\" is used twice");
      continue;
    }
    if (item.title.empty() || item.title.size() > 24) {
      faults.push_back(where + ": \"title\" must be 1 to 24 characters");
      continue;
    }
    const auto& slots = ShopSlots();
    if (std::find(slots.begin(), slots.end(), item.slot) == slots.end()) {
      faults.push_back(where + ": \"slot\" must be \"bazooka\", \"shotgun\" or \"hat\"");
      continue;
    }
    auto price = entry.find("price");
    // The range is tested on 64 bits, before the cast to int, so a huge number is refused rather
    // than cut down to a plausible price. 5.0 is refused too, as it is not an integer in JSON.
    if (price == entry.end() || !price->is_number_integer() || price->get<std::int64_t>() < 1 ||
        price->get<std::int64_t>() > 1000000) {
      faults.push_back(where + ": \"price\" must be a whole number from 1 to 1000000");
      continue;
    }
    item.price = static_cast<int>(price->get<std::int64_t>());
    if (item.slot == "hat") {
      if (item.object.empty()) {
        faults.push_back(where + ": a hat needs the \"object\" it shows on the hunter");
        continue;
      }
    } else {
      auto colour = entry.find("color");
      std::optional<glm::vec4> c = colour == entry.end() ? std::nullopt : ReadColour(*colour);
      auto parts = entry.find("parts");
      if (!c || parts == entry.end() || !parts->is_array() || parts->empty()) {
        faults.push_back(where + ": a gun colour needs \"color\" (3 or 4 numbers from 0 to 1) " +
                         "and the \"parts\" it paints");
        continue;
      }
      item.color = *c;
      for (const auto& part : *parts) {
        if (part.is_string()) item.parts.push_back(part.get<std::string>());
      }
    }
    items.push_back(std::move(item));
  }
  return items;
}

const std::vector<ShopItemInfo>& ShopItems() {
  CatalogueState& state = RunState::Current().Get<CatalogueState>();
  if (!state.loaded) {
    // Set before the read, so a file that fails is reported once and not tried again on each call.
    state.loaded = true;
    std::vector<std::string> faults;
    const std::string file =
        (std::filesystem::path(Templates::ContentDirectory()) / kFile).string();
    state.items = ReadShopItems(file, faults);
    for (const std::string& fault : faults) Log::Warning("shop: {}", fault);
  }
  return state.items;
}

// The pointer leads into the run's list, so it must not be kept beyond that list.
const ShopItemInfo* FindShopItem(std::string_view id) {
  for (const ShopItemInfo& item : ShopItems()) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

}  // namespace duckrail
