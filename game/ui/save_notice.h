// The HUD's line about saving: while the player's progress cannot be written (a full disk, a
// read-only save, another copy of the game holding it), it says so in the player's words, and
// it keeps the store trying to save what is waiting. It is hidden while saving works.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class Text;

/// Shows the store's save problem, if any, on its text.
class SaveNotice : public Behaviour {
 public:
  /// The text that carries the message.
  Ref<Text> text;

  void OnStart() override;
  void OnUpdate() override;
};

}  // namespace duckrail
