// Where the executable finds its content tree when no --content is given: next to itself
// (`<bin>/content`), in its install prefix (`<prefix>/share/duckrail/content`, which the build
// tree mirrors with a link to the source tree's content), or in the working directory — so the
// game starts from any folder.
#pragma once

#include <filesystem>
#include <string>

namespace duckrail {

/// The content tree to read: `requested` when not empty, else the first of the places above
/// that holds `scenes/build.json`, else "content" (whose absence is then reported by name).
std::filesystem::path FindContentDir(const std::string& requested);

}  // namespace duckrail
