// Skill loads of a tool round: the turn's list, the call ids and the seated system message.

#include "agent/tools/skills/loaded_skills.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/tools/turn_seats.h"
#include "llm/provider_chat_message.h"

namespace quorvex::tools {
namespace {

std::vector<ToolResult> output_of(std::vector<Json> results) { return tool_results_from_json(std::move(results)); }

TEST(SkillLoadEntry, NeedsSkillKindNoErrorAndAName) {
  struct Case {
    Json result;
    bool load;
  };
  const Case cases[] = {
      {{{"wireKind", " skill "}, {"skill", "deploy"}, {"error", ""}}, true},
      {{{"wireKind", "skill"}, {"skill", "deploy"}, {"error", 3}}, true},
      {{{"wireKind", "skill"}, {"skill", "deploy"}, {"error", " failed "}}, false},
      {{{"wireKind", "Skill"}, {"skill", "deploy"}}, false},
      {{{"wireKind", "skill"}, {"skill", "  "}}, false},
      {{{"wireKind", "skill"}}, false},
      {Json::array(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_skill_load_entry(tool_result_from_json(c.result)), c.load) << c.result.dump();
  }
}

TEST(LoadedSkills, AccumulateByFirstLoadWithTheNewestBody) {
  std::vector<LoadedSkill> skills;
  collect_loaded_skills(output_of({{{"wireKind", "skill"}, {"skill", "A"}, {"content", " body a "}},
                                   {{"wireKind", "skill"}, {"skill", "B"}, {"skillBody", "body b"}}}),
                        skills);
  collect_loaded_skills(
      output_of({{{"wireKind", "skill"}, {"skill", " A "}, {"content", "new a"}},
                 // `content` exists but is no text: `skillBody` is not consulted.
                 {{"wireKind", "skill"}, {"skill", "C"}, {"content", 7}, {"skillBody", "c"}},
                 {{"wireKind", "skill"}, {"skill", "D"}, {"content", "   "}},
                 {{"wireKind", "terminal"}, {"skill", "E"}, {"content", "e"}}}),
      skills);
  collect_loaded_skills({}, skills);
  EXPECT_EQ(skills, (std::vector<LoadedSkill>{{"A", "new a"}, {"B", "body b"}}));
}

TEST(LoadedSkills, CallIdsPreferTheTransportIdAndDropPartSuffixes) {
  const std::vector<ToolResult> output = output_of({
      {{"wireKind", "skill"}, {"skill", "s"}, {"id", "call_1:p12"}},
      {{"wireKind", "skill"}, {"skill", "s"}, {"id", "call_2:px"}},
      {{"wireKind", "skill"}, {"skill", "s"}, {"id", "call_3"}, {"transportToolCallId", " tc_3:p1 "}},
      {{"wireKind", "skill"}, {"skill", "s"}, {"id", "  "}},
      {{"wireKind", "skill"}, {"skill", "s"}, {"error", "x"}, {"id", "call_5"}},
      {{"wireKind", "inspect"}, {"id", "call_6"}},
  });
  EXPECT_EQ(collect_result_call_ids(output), (std::set<std::string>{"call_1", "call_2:px", "tc_3:p1"}));
  EXPECT_TRUE(collect_result_call_ids({}).empty());
}

std::vector<llm::ProviderChatMessage> conversation() {
  std::vector<llm::ProviderChatMessage> messages{llm::new_chat_message("user", "hi"),
                                                 llm::new_chat_message("system", "old skills"),
                                                 llm::new_chat_message("assistant", "ok")};
  messages[1].context_slot = kLoadedSkillsSlot;
  messages[2].context_slot = 8;
  return messages;
}

TEST(LoadedSkills, ReseatingReplacesTheSkillsMessage) {
  auto messages = conversation();
  reseat_context_messages(
      messages,
      {{"deploy", " Run make deploy. "}, {"style", "# Style\nUse tabs."}, {" ", "no name"}, {"empty", "  "}});
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].content, "hi");
  EXPECT_EQ(messages[1].content, "ok");
  const llm::ProviderChatMessage& seat = messages[2];
  EXPECT_EQ(seat.role, "system");
  EXPECT_EQ(seat.context_slot, kLoadedSkillsSlot);
  EXPECT_FALSE(seat.cache_ephemeral);
  EXPECT_FALSE(seat.tool_calls.has_value());
  EXPECT_EQ(seat.content,
            "━━━ LOADED WORKSPACE SKILLS ━━━\n\n## deploy\n\nRun make deploy.\n\n# Style\nUse tabs.");

  auto cleared = conversation();
  reseat_context_messages(cleared, {});
  ASSERT_EQ(cleared.size(), 2u);
  EXPECT_EQ(cleared[0].content, "hi");
  EXPECT_EQ(cleared[1].content, "ok");
}

// The turn goes through the seats of every family: the skill family's gathers its loads round after round,
// names their calls and seats one message, which goes once nothing is kept.
TEST(TurnSeats, TheSkillLoadsOfEachRoundStaySeatedUntilNoneIsKept) {
  TurnSeats seats;
  const std::vector<ToolResult> first = output_of(
      {{{"wireKind", "skill"}, {"skill", "deploy"}, {"content", "Run it."}, {"transportToolCallId", "k1"}},
       {{"wireKind", "query"}, {"id", "q1"}}});
  gather_turn_seats(first, seats);
  EXPECT_EQ(turn_seated_call_ids(first), (std::set<std::string>{"k1"}));
  gather_turn_seats(output_of({{{"wireKind", "query"}, {"id", "q2"}}}), seats);
  gather_turn_seats(output_of({{{"wireKind", "skill"}, {"skill", "review"}, {"skillBody", "Read it."}},
                               {{"wireKind", "skill"}, {"skill", "deploy"}, {"content", "Run it twice."}}}),
                    seats);
  ASSERT_EQ(seats.size(), 1u);
  EXPECT_EQ(seats[0].family, ToolKind::Skill);
  EXPECT_EQ(seats[0].sections, (std::vector<SeatedSection>{{"deploy", "Run it twice."}, {"review", "Read it."}}));

  std::vector<llm::ProviderChatMessage> messages = {llm::new_chat_message("user", "go")};
  reseat_turn_seats(messages, seats);
  reseat_turn_seats(messages, seats);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].context_slot, std::optional<std::uint8_t>(kLoadedSkillsSlot));
  EXPECT_EQ(messages[1].content,
            "\u2501\u2501\u2501 LOADED WORKSPACE SKILLS \u2501\u2501\u2501\n\n## deploy\n\nRun it twice.\n\n"
            "## review\n\nRead it.");
  reseat_turn_seats(messages, {});
  EXPECT_EQ(messages.size(), 1u);
  TurnSeats none;
  gather_turn_seats(std::span<const ToolResult>(first).subspan(1), none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace quorvex::tools
