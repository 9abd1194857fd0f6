// The content check of the boss fight and the post-level, run by `duckrail --validate`: the
// "Boss Duck" template's parts and child layout, the post template, the post field with its
// three fixed pieces, the post-level members of each level's GameManager, the hunter's
// post-level states and the tap area of the tapping step.
#pragma once

namespace duckrail {

/// Adds the post-level check to the content checks (once).
void AddPostLevelCheck();

}  // namespace duckrail
