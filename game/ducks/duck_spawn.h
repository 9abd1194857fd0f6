// The makers of a platform's ordinary ducks, beside their behaviours.
#pragma once

namespace duckrail {

/// Gives `Platform` its makers of the flying duck, the swimmer and the distance ducks.
void InstallDuckMakers();

}  // namespace duckrail
