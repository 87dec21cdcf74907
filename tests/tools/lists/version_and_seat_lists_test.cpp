#include "tools/lists/version_and_seat_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

TEST(VersionAndSeatLists, VersionCandidatesReadTheAcceptedBinariesInOrder) {
  const Json binaries = Json::array({
      {{"name", " node "}, {"version", " 20.1.0 "}, {"path", "/usr/bin/node"}, {"default", true}},
      {{"name", "  "}, {"version", "1"}},
      {{"version", "1"}},
      {{"name", "node18"}, {"inDeclaredRange", true}, {"nearest", "true"}, {"default", 1}},
      "node",
      nullptr,
  });
  const std::vector<system::VersionCandidate> candidates = read_version_candidates(binaries);
  const std::vector<system::VersionCandidate> expected = {
      {"node", "20.1.0", "/usr/bin/node", true, false, false},
      {"node18", "", "", false, true, false},
  };
  EXPECT_EQ(candidates, expected);
  EXPECT_TRUE(read_version_candidates(Json::object({{"name", "node"}})).empty());
  EXPECT_TRUE(read_version_candidates(Json()).empty());
}

TEST(VersionAndSeatLists, VersionCandidatesJsonKeepsTheWritersKeyOrder) {
  const std::vector<system::VersionCandidate> candidates = {
      {"python3", "3.11.2", "/usr/bin/python3", true, true, false},
      {"python3.9", "", "", false, false, true},
  };
  const std::vector<OrderedJson> written = version_candidates_json(candidates);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0].dump(),
            R"({"name":"python3","version":"3.11.2","path":"/usr/bin/python3","default":true,)"
            R"("inDeclaredRange":true,"nearest":false})");
  EXPECT_EQ(written[1].dump(),
            R"({"name":"python3.9","version":"","path":"","default":false,"inDeclaredRange":false,)"
            R"("nearest":true})");
  EXPECT_TRUE(version_candidates_json({}).empty());
}

TEST(VersionAndSeatLists, InspectStatusLinesGiveOneNotePerResultWithItsPathNormalised) {
  struct Case {
    wire::InspectSeat result;
    std::string line;
  };
  const auto result = [](std::string path, std::string status, std::optional<std::int64_t> start = {},
                         std::optional<std::int64_t> end = {}) {
    wire::InspectSeat r;
    r.path = std::move(path);
    r.status = std::move(status);
    r.appended_start = start;
    r.appended_end = end;
    return r;
  };
  const std::vector<Case> cases = {
      {result(" \\src\\a.ts ", "missing"), "/src/a.ts: no such file."},
      {result("/b.ts", "failed"), "/b.ts: inspect failed."},
      {result("c.ts", "empty"), "/c.ts: file exists but has no sealable body."},
      {result("d.ts", "complete"), "/d.ts: already complete in CURRENT VERSIONS."},
      {result("e", "directory"), "/e: directory, not a file."},
      {result("  ", "missing"), "(unknown path): no such file."},
      {result("f.ts", "odd"), "/f.ts: odd."},
  };
  std::vector<wire::InspectSeat> results;
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    results.push_back(c.result);
    expected.push_back(c.line);
  }
  EXPECT_EQ(inspect_status_lines(results), expected);

  // The appended line range is carried into the seat.
  EXPECT_EQ(inspect_status_lines({result("g.ts", "partial", 1, 40)}),
            (std::vector<std::string>{
                "/g.ts: appended lines 1-40 — PARTIAL. CALL inspect_file again for next page."}));
  EXPECT_EQ(inspect_status_lines({result("h.ts", "complete", 3, 9)}),
            (std::vector<std::string>{"/h.ts: appended lines 3-9 — complete."}));
  const std::vector<std::string> bare_partial = inspect_status_lines({result("g.ts", "partial")});
  EXPECT_EQ(bare_partial, (std::vector<std::string>{"/g.ts: partial."}));
  EXPECT_TRUE(inspect_status_lines({}).empty());
}

}  // namespace
}  // namespace quorvex::tools
