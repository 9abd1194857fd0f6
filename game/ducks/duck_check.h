// The template checks of the fighting ducks and the water furniture, run by
// `duckrail --validate`: the parts that their behaviours reach by child number or by kind must
// be where they are expected.
#pragma once

namespace duckrail {

/// Adds the "Water Duck", "Distance Duck", "Bullet", water and barricade checks (once).
void AddDuckCheck();

}  // namespace duckrail
