// Registration of the fighting ducks, their death look and the water furniture.
#pragma once

namespace duckrail {

/// Registers the water and distance ducks, `DeathManager`, the generator, the water tiles, the
/// water-point record and the barricade, with their fields, methods and routines, and gives the
/// platforms their makers of these ducks.
void RegisterDuckTypes();

}  // namespace duckrail
