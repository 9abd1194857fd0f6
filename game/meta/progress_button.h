// The buttons that open the map and the shop, wherever they sit (the start screen, the pause
// menu, the win and lose panels).
#pragma once

#include "engine/core/behaviour.h"

namespace duckrail {

/// Opens the level's map or shop.
class ProgressButton : public Behaviour {
 public:
  void OpenMap();
  void OpenShop();
  void CloseMap();
  void CloseShop();
  void CloseTip();
};

}  // namespace duckrail
