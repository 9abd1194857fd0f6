// Content checks under test: a copy of the shipped content folder with one file changed,
// validated as `duckrail --validate` would.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/content.h"

namespace duckrail::testing {

/// Copies content/ into `dir`/content (replacing an earlier copy), lets `edit` change the parsed
/// file at `relative` (e.g. "templates/Duck.json"), writes it back and returns the faults of the
/// copy. The content checks must be registered already.
inline std::vector<std::string> ValidateEditedCopy(
    const std::filesystem::path& dir, const std::filesystem::path& relative,
    const std::function<void(nlohmann::ordered_json&)>& edit) {
  namespace fs = std::filesystem;
  const fs::path content = dir / "content";
  fs::remove_all(content);
  fs::copy("content", content, fs::copy_options::recursive);
  nlohmann::ordered_json doc = nlohmann::ordered_json::parse(std::ifstream(content / relative));
  edit(doc);
  std::ofstream(content / relative, std::ios::trunc) << doc.dump(1);
  return ValidateContent(content.string());
}

/// True when some fault line contains `fragment`.
inline bool HasFault(const std::vector<std::string>& faults, const std::string& fragment) {
  for (const std::string& f : faults) {
    if (f.find(fragment) != std::string::npos) return true;
  }
  return false;
}

}  // namespace duckrail::testing
