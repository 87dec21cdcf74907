// The tool-wire text minted from file-mutation results.

#include "agent/tools/edit/file_edit_wire.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/current_versions/confirmation_write_facts.h"

namespace quorvex::tools::wire {
namespace {

Json create(const std::string& path, const std::string& content) {
  return {
      {"kind", "create"}, {"path", path}, {"new_content", content}, {"content_bytes", content.size() + 1}};
}

Json edit(const std::string& path, const std::string& old_text, const std::string& new_text) {
  return {{"kind", "edit"}, {"path", path}, {"old_content", old_text}, {"new_content", new_text}};
}

TEST(FileEditWire, NothingToMint) {
  const Json failures = Json::array({{{"message", "no match"}}});
  const Json results[] = {
      Json::object(),
      {{"completedChanges", Json::array()}, {"applyFailures", failures}},
      {{"completedChanges", Json::array({{{"kind", "create"}, {"path", "a"}, {"content_bytes", 0}},
                                         {{"kind", "edit"}, {"new_content", "x"}}})},
       {"applyFailures", failures}},
      {{"completedChanges", "not an array"}},
  };
  for (const Json& result : results)
    EXPECT_EQ(mint_file_edit_wire(result, {}), std::nullopt) << result.dump();
}

TEST(FileEditWire, CreatedAndEditedSections) {
  const Json result = {
      {"completedChanges",
       Json::array({create("src/a.ts", "one\ntwo\n"),
                    edit("src/b.ts", "a\nb\nc", "a\nB\nc"),
                    create("src/a.ts", "x"),
                    edit("src/c.ts", "same", "same"),
                    {{"kind", "Create"}, {"path", "src/d.ts"}, {"old_content", ""}, {"new_content", "d"}}})},
  };
  EXPECT_EQ(mint_file_edit_wire(result, {}),
            "\u2713 Created: src/a.ts\n\n"
            "\u2713 Edited: src/b.ts, src/c.ts, src/d.ts\n\n"
            "a.ts \u2014 created \u00b7 2 lines\n\n"
            "```diff\n--- src/b.ts\n+++ src/b.ts\n@@ -2,1 +2,1 @@\n-b\n+B\n```\n\n"
            "a.ts \u2014 created \u00b7 1 lines\n\n"
            "```diff\n--- src/d.ts\n+++ src/d.ts\n@@ -1,1 +1,1 @@\n-\n+d\n```");
}

TEST(FileEditWire, CreatedLineCounts) {
  struct Case {
    std::string name;
    Json facts;
    std::string content;
    std::string line;
  };
  const Case cases[] = {
      {"confirmed count wins", Json::array({{{"path", "\\src\\a.ts"}, {"totalLines", 12}}}), "x",
       "a.ts \u2014 created \u00b7 12 lines"},
      {"fraction truncated", Json::array({{{"path", "src/a.ts"}, {"totalLines", 7.9}}}), "x",
       "a.ts \u2014 created \u00b7 7 lines"},
      {"zero falls back", Json::array({{{"path", "src/a.ts"}, {"totalLines", 0}}}), "a\nb\n",
       "a.ts \u2014 created \u00b7 2 lines"},
      {"negative falls back", Json::array({{{"path", "src/a.ts"}, {"totalLines", -3}}}), "\n",
       "a.ts \u2014 created \u00b7 1 lines"},
      {"first matching fact ends the search",
       Json::array({{{"path", "src/a.ts"}, {"totalLines", "9"}}, {{"path", "src/a.ts"}, {"totalLines", 5}}}),
       "a\nb\nc", "a.ts \u2014 created \u00b7 3 lines"},
      {"other paths ignored", Json::array({{{"path", "src/b.ts"}, {"totalLines", 40}}}), "a",
       "a.ts \u2014 created \u00b7 1 lines"},
      {"no content, no count", Json::array(), "", "a.ts \u2014 created"},
  };
  for (const Case& c : cases) {
    Json change = {
        {"kind", "create"}, {"path", "src/a.ts"}, {"new_content", c.content}, {"content_bytes", 5}};
    const Json result = {{"completedChanges", Json::array({change})}, {"confirmationWriteFacts", c.facts}};
    EXPECT_EQ(mint_file_edit_wire(result, {}), "\u2713 Created: src/a.ts\n\n" + c.line) << c.name;
  }
}

TEST(FileEditWire, CreatedFileNames) {
  struct Case {
    std::string path, name;
  };
  for (const Case& c : {Case{"web/app/", "app"}, Case{"/", "/"}, Case{"src\\win\\a.ts", "src\\win\\a.ts"},
                        Case{"a//b//", "b"}}) {
    const Json result = {{"completedChanges", Json::array({create(c.path, "")})}};
    const auto text = mint_file_edit_wire(result, {});
    ASSERT_TRUE(text.has_value()) << c.path;
    EXPECT_NE(text->find("\n\n" + c.name + " \u2014 created"), std::string::npos) << *text;
  }
}

TEST(FileEditWire, CurrentVersionsNotes) {
  const Json result = {
      {"completedChanges", Json::array({create("src/a.ts", "a"), edit("src/b.ts", "1", "2")})}};
  struct Case {
    std::vector<std::string> deposited;
    bool added, updated;
  };
  const Case cases[] = {
      {{}, false, false},
      {{"\\src\\a.ts"}, true, false},
      {{"/src/a.ts", " src/b.ts "}, true, true},
      {{"src/B.ts"}, false, false},
  };
  for (const Case& c : cases) {
    const std::string text = mint_file_edit_wire(result, c.deposited).value();
    EXPECT_EQ(text.find("Added to CURRENT VERSIONS.") != std::string::npos, c.added) << text;
    EXPECT_EQ(text.find("Updated in CURRENT VERSIONS.") != std::string::npos, c.updated) << text;
  }
  const Json two = {{"completedChanges", Json::array({create("a.ts", "a"), create("b.ts", "b")})}};
  EXPECT_EQ(mint_file_edit_wire(two, {"a.ts"}).value().find("Added to"), std::string::npos);
}

TEST(FileEditWire, FailuresChecksAndToolchains) {
  const Json result = {
      {"completedChanges", Json::array({edit("app.py", "x = 1\n", "x = 2\n")})},
      {"applyFailures", Json::array({{{"code", " no_match "}, {"path", "b.py"}},
                                     {{"path", "c.py"}},
                                     {{"message", "  Edit 2 did not match.  "}, {"code", "no_match"}},
                                     {{"code", " "}},
                                     "not an object"})},
      {"architectureFileChecks", Json::array({{{"path", "app.py"},
                                               {"kind", "python_compile"},
                                               {"label", "python compile"},
                                               {"status", "failed"},
                                               {"detail", "SyntaxError"}},
                                              {{"path", " "}, {"kind", "x"}}})},
      {"architectureToolchains",
       Json::array(
           {{{"language", "python"},
             {"binaries",
              Json::array({{{"name", "python3"}, {"version", "3.11.2"}, {"path", "/usr/bin/python3"}}})}}})},
  };
  const std::string text = mint_file_edit_wire(result, {}).value();
  EXPECT_NE(
      text.find(
          "```\n\nno_match | b.py\n\nc.py\n\nEdit 2 did not match.\n\n"
          "\u2501\u2501\u2501 ARCHITECTURE CHECK \u2501\u2501\u2501\napp.py \u2014 python compile: failed\n"
          "SyntaxError\n\n"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("HOST TOOLCHAIN"), std::string::npos) << text;
  EXPECT_NE(text.find("3.11.2"), std::string::npos) << text;
}

// A created file's line count is the one its seated body gave the round's result, as the result stands
// in the turn and as its JSON reads back in.
TEST(FileEditWire, CreatedLineCountOfTheRoundsWriteFacts) {
  std::vector<ToolResult> results = {tool_result_from_json(
      {{"wireKind", "mutation"}, {"completedChanges", Json::array({create("src/a.ts", "x")})}})};
  wire::InspectSeat seat;
  seat.status = "complete";
  seat.blocks = {records::SealedBlock{.path = "src/a.ts", .complete_file = true, .total_lines = 42}};
  attach_confirmation_write_facts(results, {"src/a.ts"}, std::vector<wire::InspectSeat>{seat});
  ASSERT_TRUE(results[0].confirmation.has_value());
  const std::string expected = "\u2713 Created: src/a.ts\n\na.ts \u2014 created \u00b7 42 lines";
  EXPECT_EQ(mint_file_edit_wire(results[0], {}), expected);
  EXPECT_EQ(mint_file_edit_wire(tool_result_json(results[0]), {}), expected);
  EXPECT_EQ(mint_file_edit_wire(results[0].body, {}), "\u2713 Created: src/a.ts\n\na.ts \u2014 created \u00b7 1 lines");
}

}  // namespace
}  // namespace quorvex::tools::wire
