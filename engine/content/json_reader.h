// The quick reader for content files that are well-formed JSON.
#pragma once

#include <string_view>

#include "engine/content/codec_fwd.h"

namespace duckrail::content {

/// Reads `text` into `out` when it is one JSON value that the general parser would read to the
/// same document, nests at most `maxDepth` arrays and objects and repeats no key in an object.
/// False, with `out` untouched, for anything else (a fault, a \u escape, a byte-order mark, a
/// number out of its type's range, an object of many keys): the general parser then reads it.
bool ReadPlainJson(std::string_view text, int maxDepth, Json& out);

}  // namespace duckrail::content
