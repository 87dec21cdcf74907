// One turn's context from a thread recorded in a real brain store, step by step as the turn loop takes it:
// the world minted from the request and the workspace, the opening messages (system prompt, previous-turns
// block, user message), the context sections seated in their slots and put in canonical order, and the wire
// cap leaving the oldest history turn out of the previous-turns block.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "brain/history_stores.h"
#include "brain/turn_upsert.h"
#include "lanes/chat_lane_host.h"
#include "lanes/folder_bindings.h"
#include "paths/brain_paths.h"
#include "testing/brain_turn_fixture.h"
#include "testing/file_text.h"
#include "testing/temp_data_home.h"
#include "agent/core/house_tool_seating_host.h"
#include "agent/turn/context/context_seats.h"
#include "agent/turn/context/step_budget.h"
#include "agent/turn/prompt/system_prompt_texts.h"
#include "agent/turn/prompt/turn_opening.h"
#include "agent/turn/prompt/wire_cap.h"
#include "agent/turn/turn_world_mint.h"

namespace quorvex::turn {
namespace {

namespace fs = std::filesystem;
using llm::ProviderChatMessage;
using Shapes = std::vector<std::string>;

// One message as "role@slot[cache]: content".
std::string recorded_shape(const ProviderChatMessage& message) {
  std::string out = message.role;
  if (message.context_slot) out += "@" + std::to_string(*message.context_slot);
  if (message.cache_ephemeral) out += "[cache]";
  return out + ": " + message.content;
}

Shapes recorded_shapes(const std::vector<ProviderChatMessage>& messages) {
  Shapes out;
  for (const ProviderChatMessage& message : messages) out.push_back(recorded_shape(message));
  return out;
}

// The previous-turns block of the recorded sample turns.
std::string previous_turns(const std::vector<int>& turns) {
  std::string block = "━━━ PREVIOUS MESSAGES FROM THIS CONVO - TOOL CALLS OMITTED FOR BREVITY ━━━";
  for (int index : turns) {
    const std::string n = std::to_string(index);
    block += "\n\n[USER]\nPlease look at module " + n + " and tidy the imports.\n\n[AssistantToUser]\nThe imports of module " +
             n + " are tidy now.";
  }
  return block;
}

// The system prompt of a window turn on the desktop in the folder "shop" of this Linux machine, with the
// user's stated nuance and the workspace's AGENTS.md.
std::string expected_system_prompt() {
  using namespace prompt_texts;
  return kDesktopHead +
         "\n--- Host Environment ---\n"
         "OS: Linux (linux, x86_64)\n"
         "Shell: /bin/sh (bash is installed at /bin/bash)\n"
         "Path separator: /\n"
         "Local date: 2026-12-18 (UTC+01:00)\n"
         "Terminal commands run through /bin/sh -c in the user's environment. Write POSIX commands; call bash -c "
         "explicitly when you need bash syntax.\n" +
         kVoice + "\n" + kHowYouWork +
         "\n\n"
         "The user has opened your conversation to this folder: shop.\n"
         "Do not take action outside of this workspace/folder root without requesting permission from the user.\n"
         "\n"
         "━━━ USER-STATED PROJECT NUANCE - INTEGRATE IN RESPONSES ━━━\n"
         "Precise nuance the user explicitly stated and future responses must preserve:\n"
         "- Prefers named exports\n"
         "\n"
         "━━━ AGENTS.md ━━━\n"
         "\n"
         "Keep imports sorted.";
}

TEST(RecordedThreadTurnContext, MintOpenSeatAndCap) {
  testing::TempDataHome home;
  const fs::path root = fs::canonical(home.path()) / "projects" / "shop";
  fs::create_directories(root);
  testing::write_text(root / "AGENTS.md", "\nKeep imports sorted.\n");
  lanes::ChatLaneHost lanes({}, home.app_paths());
  ASSERT_TRUE(lanes::bind_chat_to_folder(lanes.lanes(), "chat-1", root.string()).ok());
  testing::write_text(*paths::workspace_brain_data_dir(home.app_paths(), root) / "memories" / "user_memories.md",
        "# Memories\n- Prefers named exports [tags: style]\n-   \n");
  brain::HistoryStores stores;
  {
    auto path = paths::workspace_history_db_path_for_root(home.app_paths(), root);
    ASSERT_TRUE(path.ok()) << path.error();
    auto store = stores.open(*path);
    ASSERT_TRUE(store.ok()) << store.error();
    for (int index : {1, 2, 3}) {
      ASSERT_TRUE(brain::upsert_brain_turn(**store, "chat-1", testing::sample_tool_turn(index)).ok());
    }
  }
  tools::HouseToolSeatingHost seating;

  // The world, minted from the request, the workspace and the recorded thread.
  TurnWorldSources sources{home.app_paths()};
  sources.lanes = &lanes;
  sources.stores = &stores;
  sources.seating = &seating;
  TurnWorldRequest request;
  request.thread_id = "chat-1";
  request.turn_id = "turn-live";
  request.workspace_root = root.string();
  request.user_text = "  Now tidy module 4.  ";
  TurnWorld world = mint_turn_world(sources, request);
  EXPECT_EQ(world.previous_answer_text, "The imports of module 3 are tidy now.");
  EXPECT_FALSE(world.previous_turn_failed);
  EXPECT_EQ(world.turn_start_mark, 0u);
  EXPECT_EQ(world.wire_cap, 256000u);
  ASSERT_TRUE(world.opening_input);
  EXPECT_EQ(world.opening_input->user_content, "Now tidy module 4.");

  // The opening: system prompt, the previous-turns block of the three recorded turns, the user's message.
  const platform::HostPlatformFacts facts{"x86_64", true, platform::LocalDateTime{2026, 12, 18, 5, 10, 0, 3600}};
  const StoredThreadSource store{home.app_paths(), stores};
  build_turn_conversation(world, store, root.string(), "chat-1", false, request.user_text, request.images,
                          request.model_content, facts);
  EXPECT_FALSE(world.opening_input);
  EXPECT_EQ(recorded_shapes(world.messages),
            (Shapes{"system[cache]: " + expected_system_prompt(), "system@0[cache]: " + previous_turns({1, 2, 3}),
                    "user[cache]: Now tidy module 4."}));

  // The sections seated before the request, then the canonical order of a window turn.
  const std::string date_line = render_user_datetime(*facts.today);
  EXPECT_EQ(date_line, "(User's current date/time is: Fri, December 18, 2026 10:00 UTC+1.)");
  reseat_next_move_in_tail(world, date_line);
  workspace::WorkspaceMap map;
  map.workspace_file_tree = "FOLDER TREE\n/src (3 files)";
  reseat_workspace_map(world, map);
  reseat_context_in_tail(world, {{"Deploy", "Run the deploy script."}}, 0);
  reseat_terminal_status_board(world, std::string("No terminal sessions."));
  seat_design_stance(world, "User expects: tidy imports", 1, true);
  normalize_tail_messages(world, false);
  const std::string next_move =
      date_line +
      "\n--- Next move ---\nIf you have delivered the user's request, return with no tool calls. Otherwise, your "
      "next action should be the minimum next batch of tool calls to advance toward or deliver the user's request "
      "in the architecturally cleanest way.";
  const Shapes seated = {"system[cache]: " + expected_system_prompt(),
                         "system@0[cache]: " + previous_turns({1, 2, 3}),
                         "user[cache]: Now tidy module 4.",
                         "system@11: User expects: tidy imports",
                         "system@4: FOLDER TREE\n/src (3 files)",
                         "system@2: No terminal sessions.",
                         "system@1: ━━━ LOADED WORKSPACE SKILLS ━━━\n\n## Deploy\n\nRun the deploy script.",
                         "system@10: " + next_move};
  EXPECT_EQ(recorded_shapes(world.messages), seated);

  // The wire cap: one token under the estimate leaves the oldest history turn out, nothing else changes.
  const std::uint64_t estimate = estimate_wire_tokens(world.messages, world.tool_schemas);
  world.wire_cap = estimate - 1;
  std::optional<records::CurrentVersionsDeposit> no_versions;
  const WireCapReport report = cap_turn_wire(world, no_versions, false, store, root.string(), "chat-1");
  Shapes capped = seated;
  capped[1] = "system@0[cache]: " + previous_turns({2, 3});
  EXPECT_EQ(recorded_shapes(world.messages), capped);
  EXPECT_EQ(report, (WireCapReport{estimate - estimate_wire_tokens(world.messages, world.tool_schemas), 0, 1}));
  EXPECT_GT(report.tokens_saved, 0u);
  EXPECT_EQ(world.turn_start_mark, 0u);
}

}  // namespace
}  // namespace quorvex::turn
