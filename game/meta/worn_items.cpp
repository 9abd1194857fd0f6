/*
 * Dresses the hunter from the save: gun colours through material property blocks, hats by
 * switching objects on and off. Apply sets every slot anew instead of tracking changes, so it can
 * be repeated freely, at the start and after each shop press.
 */
#include "game/meta/worn_items.h"

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/mesh_renderer.h"
#include "engine/storage/prefs.h"
#include "game/meta/item_catalogue.h"
#include "game/meta/progress_store.h"

namespace duckrail {

namespace {

// Goes through the parts of the whole catalogue, so a colour worn earlier is cleared as well;
// parts this gun lacks are skipped.
void Paint(const Ref<SceneObject>& gun, const ShopItemInfo* item) {
  if (!gun) return;
  // Every paintable part of every colour is first put back to its own colour.
  for (const ShopItemInfo& any : ShopItems()) {
    for (const std::string& part : any.parts) {
      MeshRenderer* renderer = gun->FindComponent<MeshRenderer>(part);
      if (!renderer) continue;
      MaterialPropertyBlock block;
      // For a part the worn item does not paint, the block stays empty and overrides nothing.
      if (item && std::find(item->parts.begin(), item->parts.end(), part) != item->parts.end()) {
        block.SetColor("_Color", item->color);
      }
      renderer->SetPropertyBlock(block);
    }
  }
}

}  // namespace

void WornItems::OnStart() {
  Apply();
}

void WornItems::Apply() {
  const Prefs& prefs = Prefs::Current();
  Paint(bazooka, FindShopItem(progress::Worn(prefs, "bazooka")));
  Paint(shotgun, FindShopItem(progress::Worn(prefs, "shotgun")));
  const ShopItemInfo* hat = FindShopItem(progress::Worn(prefs, "hat"));
  if (hatHolder) {
    for (const ShopItemInfo& item : ShopItems()) {
      if (item.slot != "hat") continue;
      if (Transform* child = hatHolder->GetTransform().Find(item.object)) {
        // Compares addresses, so FindShopItem must return a pointer into the very list ShopItems
        // gives, not to a copy.
        child->Owner().SetActive(hat == &item);
      }
    }
  }
  if (cap) cap->SetActive(hat == nullptr);
}

void WornItems::ApplyAll() {
  for (WornItems* worn : ActiveScene().FindAll<WornItems>()) worn->Apply();
}

}  // namespace duckrail
