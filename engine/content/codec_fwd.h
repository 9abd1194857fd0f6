// The content codecs in outline, for headers: the JSON document type and the codec template
// named without bringing in the JSON library. A value type names its own codec in its header
// with these; the codec is defined in a .cpp that includes engine/content/fields.h, and every
// file that registers a field of that type then finds it, whatever it includes.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace duckrail {

/// The JSON document type of content files (keys keep their file order).
using Json = nlohmann::ordered_json;

class FieldContext;
template <typename T, typename Enable>
struct FieldCodec;

}  // namespace duckrail
