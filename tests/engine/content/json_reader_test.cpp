#include "engine/content/json_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/content/content.h"

namespace duckrail::test {
namespace {

using ::testing::HasSubstr;

// Equal documents down to the kind of every value: nlohmann's own == takes 1, 1u and 1.0 for
// one another and 0.0 for -0.0, which the game's codecs do not.
::testing::AssertionResult SameDocument(const Json& a, const Json& b, const std::string& at = "") {
  if (a.type() != b.type()) {
    return ::testing::AssertionFailure()
           << "at \"" << at << "\": " << a.type_name() << " " << a.dump() << " against "
           << b.type_name() << " " << b.dump();
  }
  if (a.is_object()) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "at \"" << at << "\": size";
    auto ib = b.begin();
    for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib) {
      if (ia.key() != ib.key()) {
        return ::testing::AssertionFailure()
               << "at \"" << at << "\": key " << ia.key() << " against " << ib.key();
      }
      if (auto same = SameDocument(ia.value(), ib.value(), at + "/" + ia.key()); !same) return same;
    }
    return ::testing::AssertionSuccess();
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "at \"" << at << "\": size";
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (auto same = SameDocument(a[i], b[i], at + "/" + std::to_string(i)); !same) return same;
    }
    return ::testing::AssertionSuccess();
  }
  if (a.is_number_float()) {
    const double x = a.get<double>();
    const double y = b.get<double>();
    if (std::memcmp(&x, &y, sizeof x) == 0) return ::testing::AssertionSuccess();
  } else if (a == b) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "at \"" << at << "\": " << a.dump() << " against " << b.dump();
}

std::string Nest(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

std::string ManyKeys(int count) {
  std::string text = "{";
  for (int i = 0; i < count; ++i) text += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": 0";
  return text + "}";
}

// Each well-formed text either takes the quick reader and comes out as the general parser
// reads it, or (`quick` false) is left to the general parser, which still reads it.
TEST(JsonReaderTest, ReadsWhatTheGeneralParserReadsToTheSameDocument) {
  struct Row {
    std::string text;
    bool quick;
  };
  const std::vector<Row> rows = {
      {R"({"a": 1, "b": [true, false, null], "c": {"d": "e"}, "f": {}, "g": []})", true},
      {" \t\r\n{ \"a\" :\n[ 1 , 2 ]\t}\r\n ", true},
      {"0", true},
      {"-0", true},
      {"-0.0", true},
      {"18446744073709551615", true},
      {"-9223372036854775808", true},
      {"[0.1, 1.5E+3, 2e-2, -7.25, 1e308, 4.9e-324, 123456789012345678.5]", true},
      {"18446744073709551616", false},  // past unsigned: the general parser makes a double
      {"-9223372036854775809", false},  // past signed: a double as well
      {"1e-400", false},                // below the smallest double: the general parser's zero
      {R"(["", "a\"b\\c\/d", "\b\f\n\r\t"])", true},
      {"[\"caf\xC3\xA9\", \"\xE2\x80\x93\", \"\xF0\x9F\xA6\x86\", \"\xEF\xBF\xBF\"]", true},
      {R"(["\u00e9", "\ud83e\udd86"])", false},
      {"\xEF\xBB\xBF{\"a\": 1}", false},  // a byte-order mark, skipped by the general parser
      {Nest(64), true},
      {ManyKeys(64), true},
      {ManyKeys(65), false},
      {R"({"objects": [{"name": "A", "children": [{"name": "B", "position": [1, -2.5, 3]}]}]})",
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.substr(0, 80));
    const Json reference = Json::parse(row.text);
    Json quick;
    EXPECT_EQ(content::ReadPlainJson(row.text, kMaxJsonDepth, quick), row.quick);
    if (row.quick) {
      EXPECT_TRUE(SameDocument(quick, reference));
    }
    std::vector<std::string> faults;
    const std::shared_ptr<const Json> parsed = ParseContentJson(row.text, "T.json", faults);
    EXPECT_TRUE(faults.empty());
    ASSERT_NE(parsed, nullptr);
    EXPECT_TRUE(SameDocument(*parsed, reference));
  }
}

// Nothing the general parser refuses gets past the quick one: each of these is left to it and
// refused with its own line.
TEST(JsonReaderTest, RefusesWhatTheGeneralParserRefuses) {
  struct Row {
    std::string text;
    std::string fault;
  };
  const std::vector<Row> rows = {
      {"", "parse error"},
      {"01", "parse error"},
      {"-", "parse error"},
      {"1.", "parse error"},
      {".5", "parse error"},
      {"1e", "parse error"},
      {"+1", "parse error"},
      {"[1,]", "parse error"},
      {R"({"a": 1,})", "parse error"},
      {R"({"a" 1})", "parse error"},
      {R"({a: 1})", "parse error"},
      {"[1] [2]", "parse error"},
      {"tru", "parse error"},
      {"nul", "parse error"},
      {"[NaN]", "parse error"},
      {"1e400", "number overflow"},
      {"\"a\x01\"", "parse error"},
      {"\"\\x\"", "parse error"},
      {"\"abc", "parse error"},
      {"\"\xC0\x80\"", "parse error"},          // an overlong form
      {"\"\xED\xA0\x80\"", "parse error"},      // a surrogate written out
      {"\"\xF4\x90\x80\x80\"", "parse error"},  // past U+10FFFF
      {"\"\xE2\x80\"", "parse error"},          // cut short
      {"\"\x80\"", "parse error"},              // a lone continuation byte
      {R"("\ud800")", "parse error"},
      {R"({"a": 1, "a": 2})", "/a: the key appears twice"},
      {R"({"a": {"b": 1, "b": 1}})", "/a/b: the key appears twice"},
      {Nest(65), "values nest deeper than 64 levels"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Json quick;
    EXPECT_FALSE(content::ReadPlainJson(row.text, kMaxJsonDepth, quick));
    EXPECT_TRUE(quick.is_null());
    std::vector<std::string> faults;
    EXPECT_EQ(ParseContentJson(row.text, "T.json", faults), nullptr);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_THAT(faults[0], HasSubstr("T.json: "));
    EXPECT_THAT(faults[0], HasSubstr(row.fault));
  }
}

// The game's own files all take the quick reader, and read as the general parser reads them.
TEST(JsonReaderTest, EveryShippedContentFileTakesTheQuickReader) {
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator("content")) {
    if (entry.path().extension() != ".json") continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Json quick;
    ASSERT_TRUE(content::ReadPlainJson(text.str(), kMaxJsonDepth, quick));
    EXPECT_TRUE(SameDocument(quick, Json::parse(text.str())));
    ++files;
  }
  EXPECT_GT(files, 40);
}

}  // namespace
}  // namespace duckrail::test
