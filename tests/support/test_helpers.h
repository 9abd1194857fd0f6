// Small helpers shared by the test programs: vector comparisons and a throwaway content folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/content/templates.h"
#include "tests/support/temp_dir.h"

namespace duckrail::testing {

/// Expects every component of `a` within `tolerance` of `b`.
template <int N>
void ExpectNear(const glm::vec<N, float>& a, const glm::vec<N, float>& b, float tolerance = 1e-4f) {
  for (int i = 0; i < N; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "component " << i;
}

/// A content folder of its own for one test, removed afterwards; templates load from it while
/// it lives, and from the shipped folder again after.
class TempContent : public TempDir {
 public:
  TempContent() { Templates::SetContentDirectory(Path().string()); }
  ~TempContent() { Templates::SetContentDirectory("content"); }

  /// Writes the template `name` with the JSON `text`.
  void WriteTemplate(const std::string& name, std::string_view text) const {
    Write(std::filesystem::path("templates") / (name + ".json"), text);
  }
};

}  // namespace duckrail::testing
