// Small helpers shared by the test programs: vector comparisons and a throwaway template folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <glm/glm.hpp>

#include "engine/content/templates.h"

namespace duckrail::testing {

/// Expects every component of `a` within `tolerance` of `b`.
template <int N>
void ExpectNear(const glm::vec<N, float>& a, const glm::vec<N, float>& b, float tolerance = 1e-4f) {
  for (int i = 0; i < N; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "component " << i;
}

/// A template folder of its own for one test, removed afterwards; templates load from it
/// while it lives.
class TempContent {
 public:
  TempContent() {
    char pattern[] = "/tmp/duckrail-content-XXXXXX";
    dir_ = mkdtemp(pattern);
    Templates::SetContentDirectory(dir_);
  }
  ~TempContent() {
    Templates::SetContentDirectory("content");
    std::filesystem::remove_all(dir_);
  }
  TempContent(const TempContent&) = delete;
  TempContent& operator=(const TempContent&) = delete;

  /// Writes the template `name` with the JSON `text`.
  void Write(const std::string& name, const std::string& text) const {
    const auto file = std::filesystem::path(dir_) / "templates" / (name + ".json");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }

 private:
  std::string dir_;
};

}  // namespace duckrail::testing
