#include "brain/file_check_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace quorvex::brain {
namespace {

TEST(BrainFileCheckEntryTest, ReadsTrimmedTextsAndOnlyExactPassedAsPassed) {
  auto entry = parse_file_check_entry({{"path", "  src/a.py "},
                                       {"status", " passed "},
                                       {"kind", "python_compile"},
                                       {"label", 5},
                                       {"detail", " ok "}});
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->path, "src/a.py");
  EXPECT_TRUE(entry->passed);
  EXPECT_EQ(entry->kind, "python_compile");
  EXPECT_EQ(entry->label, "");
  EXPECT_EQ(entry->detail, "ok");

  for (const Json& status : {Json("PASSED"), Json("failed"), Json(true), Json(nullptr)}) {
    auto other = parse_file_check_entry({{"path", "a"}, {"status", status}});
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->passed) << status;
  }
  EXPECT_FALSE(parse_file_check_entry({{"status", "passed"}}));
  EXPECT_FALSE(parse_file_check_entry({{"path", "   "}}));
  EXPECT_FALSE(parse_file_check_entry({{"path", 3}}));
  EXPECT_FALSE(parse_file_check_entry(Json::array({"a"})));
}

TEST(BrainFileCheckEntryTest, ListDropsEntriesWithoutAPathAndRoundTrips) {
  const Json list =
      Json::array({{{"path", "a.js"},
                    {"status", "failed"},
                    {"kind", "node_check"},
                    {"label", "node check"},
                    {"detail", "SyntaxError"}},
                   {{"path", " "}, {"status", "passed"}},
                   "not an entry",
                   {{"path", "b.py"}, {"status", "passed"}, {"detail", "ignored when passed"}}});
  const auto entries = parse_file_check_entries(list);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(file_check_entries_json(entries), Json::parse(R"([
    {"path":"a.js","kind":"node_check","label":"node check","status":"failed","detail":"SyntaxError"},
    {"path":"b.py","kind":"","label":"","status":"passed","detail":""}])"));
  EXPECT_TRUE(parse_file_check_entries(Json::object()).empty());
}

TEST(BrainFileCheckEntryTest, EpochMillisTextNeverOverflows) {
  struct Case {
    std::int64_t seconds, nanoseconds;
    std::string expected;
  };
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  for (const Case& c : std::vector<Case>{{1, 999'999, "1000"},
                                         {0, 1'500'000, "1"},
                                         {0, 0, "0"},
                                         {1'700'000'000, 123'456'789, "1700000000123"},
                                         {max, 999'999'999, "9223372036854775807999"}}) {
    EXPECT_EQ(epoch_millis_text(c.seconds, c.nanoseconds), c.expected);
  }
}

TEST(BrainFileCheckEntryTest, LookupMergeKeepsFirstOccurrencesAndStopsAtFour) {
  std::vector<LookupHit> merged;
  std::set<std::string> seen;
  struct Step {
    const char* query;
    const char* url;
    bool go_on;
  };
  for (const Step& s : std::vector<Step>{{"q1", " https://a ", true},
                                         {"q2", "https://a", true},
                                         {"q2", "   ", true},
                                         {"q1", "https://b", true},
                                         {"q2", "https://c", true},
                                         {"q1", "https://d", true},
                                         {"q2", "https://e", false},
                                         {"q2", "https://a", false}}) {
    EXPECT_EQ(collect_lookup_result(merged, seen, s.query, s.url), s.go_on) << s.url;
  }
  EXPECT_EQ(merged, (std::vector<LookupHit>{
                        {"q1", "https://a"}, {"q1", "https://b"}, {"q2", "https://c"}, {"q1", "https://d"}}));
}

}  // namespace
}  // namespace quorvex::brain
