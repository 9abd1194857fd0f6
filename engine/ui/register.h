// Content registration of the UI's component types.
#pragma once

namespace duckrail {

/// Registers UiRect, Canvas, Image, Text, Button and Toggle (and the UiBinding record) for
/// scene and template files. Safe to call more than once.
void RegisterUiTypes();

}  // namespace duckrail
