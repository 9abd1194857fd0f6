// The rig check of the hunter, run by `duckrail --validate`: the children that the hunter's
// behaviours address by number must be where they are expected.
#pragma once

namespace duckrail {

/// Adds the hunter rig check to the content checks (once).
void AddHunterCheck();

}  // namespace duckrail
