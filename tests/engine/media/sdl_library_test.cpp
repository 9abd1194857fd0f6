// Opening the media libraries at run time: every call the engine lists exists in the installed
// libraries, and a missing library or call is a line, never a crash.
#include "engine/media/sdl_library.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace duckrail {
namespace {

TEST(MediaLibraries, EveryListedCallIsFoundInTheInstalledLibraries) {
  std::string error;
  ASSERT_TRUE(LoadSdl(error)) << error;
  ASSERT_TRUE(LoadTtf(error)) << error;
  ASSERT_TRUE(LoadMixer(error)) << error;
  EXPECT_TRUE(SdlLoaded());
  // The tables reach the real library: SDL answers without being started.
  EXPECT_GT(Sdl().SDL_GetPerformanceFrequency(), 0u);
  EXPECT_EQ(Ttf().TTF_WasInit(), 0);
}

struct ResolveCase {
  const char* label;
  const char* file;
  std::array<const char*, 2> names;
  bool ok;
  const char* inError;  // a part the line must hold when it fails
};

TEST(MediaLibraries, AMissingLibraryOrCallIsNamedAndLeavesNoHalfFilledTable) {
  const ResolveCase cases[] = {
      {"both calls", "libm.so.6", {"cos", "sin"}, true, ""},
      {"no such library",
       "libduckrail-absent.so.9",
       {"cos", "sin"},
       false,
       "cannot load libduckrail-absent.so.9"},
      {"a call the library lacks",
       "libm.so.6",
       {"cos", "duckrail_no_such_call"},
       false,
       "libm.so.6 has no duckrail_no_such_call"},
  };
  for (const ResolveCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::array<void*, 2> slots{};
    std::string error;
    EXPECT_EQ(media_detail::Resolve(c.file, c.names, slots, error), c.ok);
    if (c.ok) {
      EXPECT_TRUE(error.empty()) << error;
      using Math = double (*)(double);
      EXPECT_DOUBLE_EQ(reinterpret_cast<Math>(slots[0])(0.0), 1.0);
      EXPECT_DOUBLE_EQ(reinterpret_cast<Math>(slots[1])(0.0), 0.0);
    } else {
      EXPECT_NE(error.find(c.inError), std::string::npos) << error;
      EXPECT_EQ(slots[0], nullptr);
      EXPECT_EQ(slots[1], nullptr);
    }
  }
}

}  // namespace
}  // namespace duckrail
