// Declares the content codec template so that value types can name their own codec in their
// header without bringing in the JSON library: every file that registers a field of such a
// type then finds the codec, whatever it includes. The codecs live in anim_fields.cpp.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace duckrail {

class FieldContext;
template <typename T, typename Enable>
struct FieldCodec;

}  // namespace duckrail
