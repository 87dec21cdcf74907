// Reading files of a chat's workspace into CURRENT VERSIONS through the real workspace read, against a
// real temporary workspace bound to a chat.

#include "agent/current_versions/current_versions_reading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "agent/current_versions/deposit_entries.h"
#include "agent/current_versions/deposit_stored_form.h"
#include "agent/tools/desktop_tool_executor.h"
#include "agent/tools/read_files/workspace_tool_fixture.h"

namespace quorvex::tools {
namespace {

using Paths = std::vector<std::string>;

class CurrentVersionsInspection : public WorkspaceToolTest {
 protected:
  CurrentVersionsInspection() : lanes_(bound(), app_paths()) {}

  Result<wire::InspectOutcome> inspect(const Paths& paths, const std::optional<Json>& inspections = std::nullopt,
                                       const std::string& chat = "chat-1") {
    return inspect_current_versions(workspace_paths_read(services()), lanes_, chat, paths, inspections);
  }
  Result<SealedBodies> seal(const Paths& paths, const std::optional<Json>& inspections = std::nullopt,
                            const std::string& chat = "chat-1") {
    return seal_inspected_bodies(workspace_paths_read(services()), lanes_, chat, paths, inspections);
  }

  lanes::ChatLaneHost& lanes() { return lanes_; }

 private:
  lanes::PersistedLanes bound() const {
    lanes::PersistedLanes persisted;
    persisted.bindings["chat-1"] = binding();
    return persisted;
  }
  lanes::ChatLaneHost lanes_;
};

std::vector<std::string> statuses(const wire::InspectOutcome& outcome) {
  std::vector<std::string> out;
  for (const wire::InspectSeat& seat : outcome.seats) out.push_back(seat.path + " " + seat.status);
  return out;
}

TEST_F(CurrentVersionsInspection, SealsEachPathOnceWithItsStatus) {
  write(workspace() / "src" / "a.ts", "let a = 1;\r\nlet b = 2;\n");
  std::filesystem::create_directories(workspace() / "dir");
  auto outcome = inspect({"src\\a.ts", "src/a.ts", "/src/a.ts", " ", "missing.ts", "dir"});
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(statuses(*outcome), (Paths{"/src/a.ts complete", "/missing.ts missing", "/dir directory"}));

  const wire::InspectSeat& seat = outcome->seats.front();
  EXPECT_EQ(seat.appended_start, 1);
  EXPECT_EQ(seat.appended_end, 2);
  EXPECT_EQ(seat.total_lines, 2);
  EXPECT_EQ(seat.covered_end, 2);
  ASSERT_EQ(seat.blocks.size(), 1u);
  ASSERT_EQ(outcome->blocks, seat.blocks);
  const records::SealedBlock& block = seat.blocks.front();
  EXPECT_EQ(block.id, "/src/a.ts");
  EXPECT_EQ(block.path, "/src/a.ts");
  EXPECT_TRUE(block.complete_file);
  EXPECT_EQ(block.content, "let a = 1;\nlet b = 2;");  // as the read gives it: lines joined
  EXPECT_NE(block.content_fingerprint.find(':'), std::string::npos);

  records::CurrentVersionsDeposit deposit;
  upsert_current_versions_entries(deposit, deposit_blocks_of(outcome->blocks));
  EXPECT_EQ(collect_current_versions_paths(deposit), (Paths{"/src/a.ts"}));
}

TEST_F(CurrentVersionsInspection, CompletePathsAreNotReadAgain) {
  write(workspace() / "b.md", "b\n");
  const Json inspections = {{"a.ts", {{"complete", true}}}, {"/b.md", {{"complete", false}}}};
  auto outcome = inspect({"b.md", "\\a.ts"}, inspections);
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(statuses(*outcome), (Paths{"/a.ts complete", "/b.md complete"}));
  EXPECT_TRUE(outcome->seats.front().blocks.empty());
  EXPECT_EQ(outcome->blocks.size(), 1u);

  // With every path complete the chat's binding is not even needed.
  auto unbound = inspect({"a.ts"}, inspections, "nobody");
  ASSERT_TRUE(unbound.ok()) << unbound.error();
  EXPECT_EQ(statuses(*unbound), (Paths{"/a.ts complete"}));
  EXPECT_TRUE(unbound->blocks.empty());
}

TEST_F(CurrentVersionsInspection, FailuresEndTheWholeCall) {
  const auto unbound = inspect({"a.ts"}, std::nullopt, "nobody");
  ASSERT_FALSE(unbound.ok());
  EXPECT_EQ(unbound.error(), "Chat `nobody` has no folder bind. Bind the chat before tool I/O.");
  const auto escaping = inspect({"../outside.ts"});
  EXPECT_FALSE(escaping.ok());
  EXPECT_FALSE(seal({"a.ts"}, std::nullopt, " ").ok());
}

TEST_F(CurrentVersionsInspection, SealedBodiesAsText) {
  write(workspace() / "a.ts", "one\n");
  auto sealed = seal({"a.ts", "gone.ts"});
  ASSERT_TRUE(sealed.ok()) << sealed.error();
  EXPECT_EQ(sealed->text, "/a.ts: appended lines 1-1 of 1 \u2014 complete.\n/gone.ts: no such file.");
  EXPECT_EQ(sealed->blocks.size(), 1u);

  for (const Paths& blank : {Paths{}, Paths{" ", "/", "\\\\"}}) {
    auto nothing = seal(blank, std::nullopt, "nobody");
    ASSERT_TRUE(nothing.ok()) << nothing.error();
    EXPECT_EQ(nothing->text, "No valid workspace paths to inspect.");
    EXPECT_TRUE(nothing->blocks.empty());
    auto empty = inspect(blank, std::nullopt, "nobody");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->seats.empty() && empty->blocks.empty());
  }
}

TEST(CurrentVersionsInspectedBlocks, TakeTheInspectionsFingerprintAndPath) {
  const Json answer = {
      {"inspections",
       {{{"path", "src\\a.ts"},
         {"content_fingerprint", " fp "},
         {"blocks",
          {{{"content_fingerprint", "own"}},
           {{"contentFingerprint", " "}, {"content_fingerprint", "own"}},
           {{"contentFingerprint", "kept"}, {"sourceFile", "s.ts"}},
           {{"path", " "}},
           "not an object"}}},
        {{"path", "/"}, {"contentFingerprint", ""}, {"blocks", {{{"x", 1}}}}}}},
      {"blocks", {{{"unused", true}}}}};
  EXPECT_EQ(collect_inspected_blocks(answer),
            (std::vector<Json>{{{"content_fingerprint", "own"}, {"path", "/src/a.ts"}},
                               {{"contentFingerprint", "fp"}, {"content_fingerprint", "own"}, {"path", "/src/a.ts"}},
                               {{"contentFingerprint", "kept"}, {"sourceFile", "s.ts"}},
                               {{"path", "/src/a.ts"}, {"contentFingerprint", "fp"}},
                               "not an object",
                               {{"x", 1}}}));
  EXPECT_EQ(collect_inspected_blocks(Json{{"inspections", Json::array()}, {"blocks", {{{"b", 1}}}}}),
            (std::vector<Json>{{{"b", 1}}}));
  EXPECT_TRUE(collect_inspected_blocks(Json{{"blocks", "x"}}).empty());
}

TEST(CurrentVersionsInspectedBlocks, CompleteInspections) {
  const Json inspections = {{"/a.ts", {{"complete", true}}}, {"b.ts/", {{"complete", true}}}, {"c.ts", {{"complete", 1}}}};
  const struct {
    std::string path;
    bool complete;
  } cases[] = {{"a.ts", true}, {"\\a.ts", true}, {"b.ts/", true}, {"/b.ts", false}, {"c.ts", false}, {"d.ts", false}};
  for (const auto& each : cases) EXPECT_EQ(is_path_inspection_complete(inspections, each.path), each.complete) << each.path;
  EXPECT_FALSE(is_path_inspection_complete(Json::array(), "a.ts"));
  EXPECT_FALSE(is_path_inspection_complete(std::nullopt, "a.ts"));
  EXPECT_EQ(normalize_unique_paths({"a\\b", "/a/b", " a/b ", "", "/", "c/"}), (Paths{"/a/b", "/c/"}));
}

}  // namespace
}  // namespace quorvex::tools
