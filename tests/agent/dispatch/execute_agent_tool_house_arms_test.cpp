// The house tools through the dispatcher: skills loaded from the built-in set and from the chat's
// project folder, and snippets stashed, searched and loaded in the app's snippet library.

#include <gtest/gtest.h>

#include <string>

#include "agent/core/tool_result.h"
#include "agent/dispatch/dispatch_round_fixture.h"

namespace quorvex::dispatch {
namespace {

using testing::call;
using testing::put;

class HouseToolArmsTest : public testing::DispatchRoundTest {};

TEST_F(HouseToolArmsTest, SkillsLoadFromTheBuiltInsAndTheProjectFolder) {
  const auto folder = bind_chat("chat-1");
  put(folder / ".agents/skills/deploy/SKILL.md", "# Deploy\r\nShip it with care.\r\n");
  struct Case {
    const char* name;
    Json arguments;
    std::string error;  // empty: loaded
    std::string body;   // the loaded body starts with this
  };
  const Case cases[] = {
      {"skill_use", {{"skill", " deploy "}}, "", "# Deploy\nShip it with care."},
      {"skill.use", {{"skill", "design"}}, "", ""},
      {"skill_use", {{"skill", "nope"}}, "Workspace skill file not found: nope", ""},
      {"skill_use", {{"skill", 3}}, "Unknown workspace skill: (empty)", ""},
      {"skill_use", Json::object(), "Unknown workspace skill: (empty)", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string id = "s" + std::to_string(++n);
    const auto out = run_round({call(id, c.name, c.arguments)});
    ASSERT_EQ(out.results.size(), 1u);
    const Json result = tools::tool_result_json(out.results[0]);
    const Json receipt = tools::tool_receipt_json(out.receipts[0]);
    EXPECT_EQ(result["wireKind"], "skill") << id;
    EXPECT_EQ(receipt["wireKind"], "skill") << id;
    if (c.error.empty()) {
      EXPECT_EQ(receipt["status"], "done") << id;
      EXPECT_EQ(receipt["label"], "Skill") << id;
      const std::string body = result["content"].get<std::string>();
      EXPECT_FALSE(body.empty()) << id;
      EXPECT_EQ(body.rfind(c.body, 0), 0u) << id << ": " << body;
      EXPECT_EQ(receipt["result"], body) << id;
      EXPECT_EQ(receipt["observation"]["kind"], "skill.use") << id;
      EXPECT_EQ(receipt["observation"]["skillBody"], body) << id;
      EXPECT_EQ(receipt["observation"]["skill"], result["skill"]) << id;
    } else {
      EXPECT_EQ(result["error"], c.error) << id;
      EXPECT_EQ(receipt["status"], "error") << id;
      EXPECT_EQ(receipt["label"], "Skill failed") << id;
      EXPECT_EQ(receipt["error"], c.error) << id;
    }
  }
}

// A skill name that is not a text reads as none; the texts the model is answered with stay these.
TEST_F(HouseToolArmsTest, ASkillNameThatIsNoTextIsAnUnknownSkill) {
  bind_chat("chat-1");
  struct Case {
    Json arguments;
    std::string error;
    std::string named;  // the result's `skill`; empty: left out
  };
  const std::string unnamed = "Unknown workspace skill: (empty)";
  const Case cases[] = {
      {{{"skill", nullptr}}, unnamed, ""},
      {{{"skill", Json::array({"deploy"})}}, unnamed, ""},
      {{{"skill", {{"name", "deploy"}}}}, unnamed, ""},
      {{{"skill", true}}, unnamed, ""},
      {{{"skill", 2.5}}, unnamed, ""},
      {{{"skill", " \t "}}, unnamed, ""},
      // A key the tool does not take is named as the cause.
      {{{"Skill", "design"}},
       "skill_use does not take `Skill`. It needs `skill`. Its inputs: `skill`. Call it again with those names.", ""},
      {Json::array({"design"}), unnamed, ""},
      {Json("design"), unnamed, ""},
      {Json(), unnamed, ""},
      {{{"skill", " nope "}, {"x", 1}}, "Workspace skill file not found: nope", "nope"},
  };
  for (const Case& c : cases) {
    const auto out = run_round({call("s1", "skill_use", c.arguments)});
    ASSERT_EQ(out.results.size(), 1u) << c.arguments.dump();
    const Json result = tools::tool_result_json(out.results[0]);
    const Json receipt = tools::tool_receipt_json(out.receipts[0]);
    EXPECT_EQ(result.value("error", ""), c.error) << c.arguments.dump();
    EXPECT_EQ(result.value("skill", ""), c.named) << c.arguments.dump();
    EXPECT_EQ(result.contains("skill"), !c.named.empty()) << c.arguments.dump();
    EXPECT_FALSE(result.contains("content")) << c.arguments.dump();
    EXPECT_EQ(receipt.value("status", ""), "error") << c.arguments.dump();
    EXPECT_EQ(receipt.value("error", ""), c.error) << c.arguments.dump();
    EXPECT_EQ(receipt.value("label", ""), "Skill failed") << c.arguments.dump();
  }
}

TEST_F(HouseToolArmsTest, SnippetsAreStashedFoundAndLoadedInAnUnboundChatToo) {
  const Json stash{{"content", "int answer = 42;"}, {"note", "the answer"}};
  const auto stashed = run_round({call("n1", "user_snippets_stash", stash)}, {.thread_id = "unbound"});
  ASSERT_EQ(stashed.receipts.size(), 1u);
  ASSERT_EQ(stashed.receipts[0].status, "done") << tools::tool_receipt_json(stashed.receipts[0]).dump();
  EXPECT_EQ(stashed.receipts[0].label, "Snippets");
  EXPECT_EQ(stashed.receipts[0].wire_kind, "snippet");
  const std::string id = stashed.results[0].body["snippetId"].get<std::string>();
  EXPECT_EQ(stashed.results[0].body["content"], "Stashed snippet `" + id + "`.");
  EXPECT_EQ(stashed.receipts[0].result, "Stashed snippet `" + id + "`.");

  const auto found = run_round({call("n2", "user.snippets.search", {{"query", "answer"}}),
                                call("n3", "housetools.user.read_snippet", {{"id", id}}),
                                call("n4", "user_snippets_search", {{"query", "zebra"}}),
                                call("n5", "UserTools.snippets.stash", {{"note", "no content"}}),
                                call("n6", "user_snippets_search", {{"id", "missing"}})},
                               {.thread_id = "unbound"});
  ASSERT_EQ(found.receipts.size(), 5u);
  EXPECT_EQ(found.results[0].body["hitCount"], 1);
  EXPECT_NE(found.results[0].body["content"].get<std::string>().find("## `" + id + "`"), std::string::npos);
  const std::string loaded = found.results[1].body["content"].get<std::string>();
  EXPECT_EQ(loaded.rfind("Snippet `" + id + "`", 0), 0u) << loaded;
  EXPECT_NE(loaded.find("Note: the answer"), std::string::npos) << loaded;
  EXPECT_EQ(found.results[2].body["content"], "No snippets matched \"zebra\".");
  for (int i : {0, 1, 2}) EXPECT_EQ(found.receipts[i].status, "done") << i;
  EXPECT_EQ(found.results[3].body["error"], "user_snippets_stash requires content.");
  EXPECT_EQ(found.receipts[3].label, "Snippet failed");
  EXPECT_EQ(found.results[4].body["error"], "Snippet not found: missing");
  EXPECT_EQ(found.receipts[4].status, "error");
}

}  // namespace
}  // namespace quorvex::dispatch
