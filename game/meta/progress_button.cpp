/*
 * Passes button clicks on to the live map, shop or tip watcher through its `instance`; a click
 * does nothing where there is no such instance.
 */
#include "game/meta/progress_button.h"

#include "game/meta/level_map.h"
#include "game/meta/shop.h"
#include "game/meta/tips.h"

namespace duckrail {

void ProgressButton::OpenMap() {
  if (LevelMap::instance) LevelMap::instance->Open();
}

void ProgressButton::OpenShop() {
  if (Shop::instance) Shop::instance->Open();
}

void ProgressButton::CloseMap() {
  if (LevelMap::instance) LevelMap::instance->Close();
}

void ProgressButton::CloseShop() {
  if (Shop::instance) Shop::instance->Close();
}

void ProgressButton::CloseTip() {
  if (TipWatcher::instance) TipWatcher::instance->Close();
}

}  // namespace duckrail
