// The context seats of a running turn: list seating, the tail operations from the turn start mark on, the
// step budget and the date notices.

#include "agent/turn/context/context_seats.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "llm/context_slot_messages.h"
#include "agent/turn/context/step_budget.h"

namespace quorvex::turn {
namespace {

using llm::ProviderChatMessage;
using Messages = std::vector<ProviderChatMessage>;
using Shape = std::vector<std::string>;

ProviderChatMessage plain(const std::string& role, const std::string& content) {
  return llm::new_chat_message(role, content);
}
ProviderChatMessage seat(std::uint8_t kind, const std::string& content) {
  ProviderChatMessage message = llm::new_chat_message("system", content);
  message.context_slot = kind;
  return message;
}

Shape shape(const Messages& messages) {
  Shape out;
  for (const ProviderChatMessage& held : messages) {
    out.push_back(held.context_slot ? held.content + "@" + std::to_string(*held.context_slot)
                                    : held.role + ":" + held.content);
  }
  return out;
}

TurnWorld world_of(Messages messages, std::size_t mark) {
  TurnWorld world;
  world.messages = std::move(messages);
  world.turn_start_mark = mark;
  return world;
}

TEST(TurnContextSeats, ListSeating) {
  Messages messages = {seat(4, "map"), seat(9, "state"), plain("user", "u")};
  seat_workspace_map_message(messages, " \n ");
  EXPECT_EQ(shape(messages), (Shape{"map@4", "state@9", "user:u"}));
  seat_workspace_map_message(messages, " new map ");
  EXPECT_EQ(shape(messages), (Shape{"state@9", "user:u", "new map@4"}));
  EXPECT_FALSE(messages.back().cache_ephemeral);

  reseat_kind9_message(messages, "  ");
  EXPECT_EQ(shape(messages), (Shape{"user:u", "new map@4"}));
  reseat_kind9_message(messages, " note ");
  EXPECT_EQ(shape(messages), (Shape{"user:u", "new map@4", "note@9"}));
  EXPECT_TRUE(messages.back().cache_ephemeral);
  EXPECT_EQ(messages.back().role, "system");

  Messages gate = {plain("system", "one"), plain("system", "two")};
  messages.push_back(seat(13, "old gate"));
  replace_slot_messages(messages, llm::kGateInstructionSlot, gate);
  EXPECT_EQ(shape(messages), (Shape{"user:u", "new map@4", "note@9", "one@13", "two@13"}));

  reseat_stance_messages(messages, " stance ", "companion", llm::kDesignStanceLaterSlot);
  reseat_stance_messages(messages, "again", " ", llm::kDesignStanceFirstSlot);
  EXPECT_EQ(shape(messages), (Shape{"user:u", "new map@4", "note@9", "one@13", "two@13", "again@11"}));
  reseat_stance_messages(messages, "", "", llm::kDesignStanceFirstSlot);
  EXPECT_EQ(shape(messages), (Shape{"user:u", "new map@4", "note@9", "one@13", "two@13"}));
}

TEST(TurnContextSeats, StanceReseats) {
  const Messages start = {plain("user", "u"), seat(11, "old first"), seat(4, "map"), seat(12, "old later"),
                          plain("assistant", "a")};
  struct Case {
    const char* name;
    const char* stance;
    const char* companion;
    std::uint8_t kind;
    Shape expected;
  };
  const std::vector<Case> cases = {
      {"both blank", " ", "", llm::kDesignStanceFirstSlot, {"user:u", "map@4", "assistant:a"}},
      {"only the second", "  ", " companion ", llm::kDesignStanceFirstSlot,
       {"user:u", "map@4", "assistant:a", "companion@11"}},
      {"both, later kind", " stance ", "companion", llm::kDesignStanceLaterSlot,
       {"user:u", "map@4", "assistant:a", "stance@12", "companion@12"}},
  };
  for (const Case& c : cases) {
    Messages messages = start;
    reseat_stance_messages(messages, c.stance, c.companion, c.kind);
    EXPECT_EQ(shape(messages), c.expected) << c.name;
  }
}

TEST(TurnContextSeats, TailOperationsLeaveEarlierExchangesAlone) {
  const Messages earlier = {seat(4, "old map"), seat(3, "old browser"), seat(2, "old board"), seat(9, "old state"),
                            seat(13, "old gate"), plain("user", "u1")};
  const auto with_tail = [&](Messages tail) {
    Messages all = earlier;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  const std::size_t mark = earlier.size();
  const struct {
    const char* name;
    void (*operation)(TurnWorld&);
    Shape tail;
  } cases[] = {
      {"unseat the map", [](TurnWorld& w) { unseat_workspace_map(w); }, {"user:u2", "browser@3"}},
      {"reseat the map twice",
       [](TurnWorld& w) {
         reseat_workspace_map(w, "m1");
         reseat_workspace_map(w, "m2");
       },
       {"user:u2", "browser@3", "m2@4"}},
      {"a blank map keeps the seated one", [](TurnWorld& w) { reseat_workspace_map(w, " "); },
       {"user:u2", "map@4", "browser@3"}},
      {"a minted map",
       [](TurnWorld& w) {
         workspace::WorkspaceMap map;
         map.workspace_file_tree = " FOLDER TREE \n";
         reseat_workspace_map(w, map);
       },
       {"user:u2", "browser@3", "FOLDER TREE@4"}},
      {"a minted map says why the policy hides it",
       [](TurnWorld& w) {
         workspace::WorkspaceMap map;
         map.workspace_file_tree = "FOLDER TREE";
         map.policy_problem = "The AI file policy of this workspace could not be read (bad); every path stays hidden.";
         reseat_workspace_map(w, map);
       },
       {"user:u2", "browser@3",
        "FOLDER TREE\n\nThe AI file policy of this workspace could not be read (bad); every path stays hidden.@4"}},
      {"unseat the browser", [](TurnWorld& w) { unseat_browser_live(w); }, {"user:u2", "map@4"}},
      {"an empty browser text is seated", [](TurnWorld& w) { reseat_browser_live(w, std::string()); },
       {"user:u2", "map@4", "@3"}},
      {"no browser text only clears", [](TurnWorld& w) { reseat_browser_live(w, std::nullopt); },
       {"user:u2", "map@4"}},
      {"the board text unchanged", [](TurnWorld& w) { reseat_terminal_status_board(w, std::string(" b ")); },
       {"user:u2", "map@4", "browser@3", " b @2"}},
      {"the nudge untrimmed", [](TurnWorld& w) { reseat_nudge_in_tail(w, " go on "); },
       {"user:u2", "map@4", "browser@3", " go on @13"}},
      {"a blank note clears the turn state", [](TurnWorld& w) { reseat_kind9_in_tail(w, " "); },
       {"user:u2", "map@4", "browser@3"}},
      {"the next move", [](TurnWorld& w) { reseat_next_move_in_tail(w, "DATE"); },
       {"user:u2", "map@4", "browser@3", next_move_notice("DATE") + "@10"}},
  };
  for (const auto& each : cases) {
    TurnWorld world = world_of(with_tail({plain("user", "u2"), seat(4, "map"), seat(3, "browser")}), mark);
    each.operation(world);
    Shape expected = shape(earlier);
    expected.insert(expected.end(), each.tail.begin(), each.tail.end());
    EXPECT_EQ(shape(world.messages), expected) << each.name;
  }
}

TEST(TurnContextSeats, AMarkPastTheEndSeatsAtTheEnd) {
  TurnWorld world = world_of({plain("system", "s"), seat(4, "old"), plain("user", "u")}, 5);
  reseat_workspace_map(world, "new");
  EXPECT_EQ(shape(world.messages), (Shape{"system:s", "old@4", "user:u", "new@4"}));
  world.turn_start_mark = 0;
  reseat_workspace_map(world, "newer");
  EXPECT_EQ(shape(world.messages), (Shape{"system:s", "user:u", "newer@4"}));
}

TEST(TurnContextSeats, LoadedSkillsUntilTheSecondEditRound) {
  const tools::TurnSeats skills = {{tools::ToolKind::Skill, {{"Deploy", "Run it."}}}};
  for (std::size_t rounds : {0u, 1u, 2u}) {
    TurnWorld world = world_of({seat(1, "old skills"), plain("user", "u")}, 0);
    reseat_context_in_tail(world, skills, rounds);
    if (rounds <= 1) {
      ASSERT_EQ(world.messages.size(), 2u) << rounds;
      EXPECT_EQ(world.messages.back().content,
                "\u2501\u2501\u2501 LOADED WORKSPACE SKILLS \u2501\u2501\u2501\n\n## Deploy\n\nRun it.");
      EXPECT_EQ(world.messages.back().context_slot, llm::kPinnedSectionsSlot);
    } else {
      EXPECT_EQ(shape(world.messages), (Shape{"user:u"})) << rounds;
    }
  }
}

TEST(TurnContextSeats, DesignStanceByWake) {
  const struct {
    std::uint64_t wake;
    bool render;
    Shape tail;
  } cases[] = {
      {1, true, {"user:u", "stance@11"}},
      {2, true, {"user:u", "stance@12"}},
      {1, false, {"user:u"}},
  };
  for (const auto& each : cases) {
    TurnWorld world = world_of({plain("user", "u"), seat(11, "first"), seat(12, "later")}, 0);
    seat_design_stance(world, " stance ", each.wake, each.render);
    EXPECT_EQ(shape(world.messages), each.tail) << each.wake << each.render;
  }
}

TEST(TurnContextSeats, NormalisingTheTail) {
  const Messages start = {plain("system", "prompt"), seat(8, "cv-old"), plain("user", "u1"),
                          seat(10, "date"),          seat(8, "cv"),     plain("user", "u2"),
                          seat(9, "state"),          plain("system", "late")};
  TurnWorld lifted = world_of(start, 3);
  normalize_tail_messages(lifted, true);
  EXPECT_EQ(shape(lifted.messages),
            (Shape{"system:prompt", "cv-old@8", "user:u1", "cv@8", "state@9", "system:late", "user:u2", "date@10"}));
  TurnWorld ordered = world_of(start, 3);
  normalize_tail_messages(ordered, false);
  EXPECT_EQ(shape(ordered.messages),
            (Shape{"system:prompt", "cv-old@8", "user:u1", "system:late", "user:u2", "date@10"}));
}

TEST(TurnContextSeats, StepBudget) {
  const struct {
    const char* name;
    bool driven;
    std::uint64_t wake;
    std::uint64_t calls;
    bool exhausted;
    bool notice;
  } cases[] = {
      {"driven at wake 30", true, 30, 500, false, false},
      {"driven at wake 31", true, 31, 0, true, true},
      {"window turn at 149 calls", false, 99, 149, false, false},
      {"window turn at 150 calls", false, 0, 150, true, false},
  };
  for (const auto& each : cases) {
    TurnWorld world = world_of({seat(10, "earlier date"), plain("user", "u")}, 1);
    world.tool_schemas = {Json{{"name", "t"}}};
    world.offered_tool_names = {"t"};
    EXPECT_EQ(enforce_step_budget(world, each.driven, each.wake, each.calls, "DATE"), each.exhausted) << each.name;
    EXPECT_EQ(world.tool_schemas.empty(), each.exhausted) << each.name;
    EXPECT_EQ(world.offered_tool_names.empty(), each.exhausted) << each.name;
    if (each.notice) {
      EXPECT_EQ(shape(world.messages), (Shape{"user:u", step_budget_notice("DATE") + "@10"})) << each.name;
    } else {
      EXPECT_EQ(shape(world.messages), (Shape{"earlier date@10", "user:u"})) << each.name;
    }
  }
}

TEST(TurnContextSeats, DateNotices) {
  const struct {
    platform::LocalDateTime local;
    std::string line;
  } cases[] = {
      {{2026, 12, 17, 4, 9, 5, 3600}, "(User's current date/time is: Thu, December 17, 2026 09:05 UTC+1.)"},
      {{2027, 1, 3, 0, 23, 59, 0}, "(User's current date/time is: Sun, January 3, 2027 23:59 UTC+0.)"},
      {{2026, 6, 30, 2, 0, 0, -12600}, "(User's current date/time is: Tue, June 30, 2026 00:00 UTC-3:30.)"},
      {{2026, 3, 1, 6, 12, 7, 20700}, "(User's current date/time is: Sat, March 1, 2026 12:07 UTC+5:45.)"},
      {{2026, 3, 1, 0, 8, 0, -1800}, "(User's current date/time is: Sun, March 1, 2026 08:00 UTC-0:30.)"},
      {{2026, 3, 1, 0, 8, 0, 2700}, "(User's current date/time is: Sun, March 1, 2026 08:00 UTC+0:45.)"},
  };
  for (const auto& each : cases) EXPECT_EQ(render_user_datetime(each.local), each.line);

  EXPECT_EQ(next_move_notice("D"),
            "D\n--- Next move ---\nIf you have delivered the user's request, return with no tool calls. Otherwise, your "
            "next action should be the minimum next batch of tool calls to advance toward or deliver the user's "
            "request in the architecturally cleanest way.");
  EXPECT_EQ(step_budget_notice("D"),
            "D\n--- Step budget exhausted ---\nYour tool budget for this handoff is exhausted (30 wakes). Do not call "
            "tools. Summarize what you accomplished in this step so far \u2014 what changed, what remains incomplete "
            "\u2014 then stop.");
}

}  // namespace
}  // namespace quorvex::turn
