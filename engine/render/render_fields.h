// Content-file codecs of the render types, for modules whose components hold materials.
//
// A material field reads:
//   "#rrggbb" / "#rrggbbaa" or [r, g, b(, a)]     a new lit material of that colour;
//   "Name"                                        the named material of the palette (shared);
//   {"color": c, "emission": c, "unlit": bool}    a new material (every key optional);
//   null                                          no material (drawn white).
#pragma once

#include <memory>

#include "engine/content/codec_fwd.h"
#include "engine/render/material.h"

namespace duckrail {

/// Reads a material field (see the top of this file).
template <>
struct FieldCodec<std::shared_ptr<Material>, void> {
  static bool Read(const Json& json, std::shared_ptr<Material>& out, FieldContext& ctx);
};

}  // namespace duckrail
