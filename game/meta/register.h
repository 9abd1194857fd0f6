// Registration of the progress behaviours (map, shop, tips, the progress HUD, worn items).
#pragma once

namespace duckrail {

/// Registers ProgressHud, LevelMap, Shop, TipWatcher, WornItems and ProgressButton, and the
/// content check of the shop's catalogue.
void RegisterMetaTypes();

}  // namespace duckrail
