// One turn's context from a thread recorded in a real brain store, step by step as the turn loop takes it:
// the world minted from the request and the workspace, the opening messages (system prompt, previous-turns
// block, user message), the context sections seated in their slots and put in canonical order, and the wire
// cap leaving the oldest history turn out of the previous-turns block; and what a new turn and the Roduzazed
// take from threads of every kind of stored turn.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "brain/history_stores.h"
#include "brain/thread_load.h"
#include "brain/turn_upsert.h"
#include "lanes/chat_lane_host.h"
#include "lanes/folder_bindings.h"
#include "orchestrator/designer/designer_transcript.h"
#include "orchestrator/lite/lite_prompts.h"
#include "paths/brain_paths.h"
#include "testing/brain_turn_fixture.h"
#include "testing/file_text.h"
#include "testing/temp_data_home.h"
#include "testing/temp_dir.h"
#include "agent/core/house_tool_seating_host.h"
#include "agent/turn/context/context_seats.h"
#include "agent/turn/context/step_budget.h"
#include "agent/turn/prompt/system_prompt.h"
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
  reseat_context_in_tail(world, {{tools::ToolKind::Skill, {{"Deploy", "Run the deploy script."}}}}, 0);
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

// Threads of every kind of stored turn, recorded in a real brain store: what a new turn takes from them (the
// opening messages with their previous-turns block, the answer of the turn before) and what the Roduzazed reads
// of them (the Lite renderings, the designer's transcript), every text compared whole.
namespace recorded_threads {

const platform::HostPlatformFacts kFacts{"x86_64", false, platform::LocalDateTime{2026, 12, 18, 5, 10, 0, 3600}};
const std::string kTitle = "━━━ PREVIOUS MESSAGES FROM THIS CONVO - TOOL CALLS OMITTED FOR BREVITY ━━━";

Json message(std::string role, std::string content, Json metadata = nullptr) {
  Json event = {{"type", "message"}, {"role", std::move(role)}, {"content", std::move(content)}};
  if (!metadata.is_null()) event["metadata"] = std::move(metadata);
  return event;
}

Json change(std::string path, std::string old_text, std::string new_text, std::string kind) {
  return {{"path", std::move(path)},         {"old_content", std::move(old_text)},
          {"new_content", std::move(new_text)}, {"kind", std::move(kind)},
          {"content_bytes", 3}};
}

Json edit_result(std::vector<Json> changes) {
  return {{"type", "tool_result"},
          {"name", "edit_file"},
          {"result", "ok"},
          {"observation", {{"kind", "edit"}, {"completed_changes", std::move(changes)}}}};
}

Json stored_turn(std::string id, std::vector<Json> events, Json metadata = Json::object(), bool completed = true) {
  Json turn = {{"id", std::move(id)}, {"startedAt", "2026-12-17T10:00:00Z"}, {"rawEvents", std::move(events)},
               {"metadata", std::move(metadata)}};
  if (completed) turn["completedAt"] = "2026-12-17T10:01:00Z";
  return turn;
}

// A short chat of every kind of turn, its last one still running.
std::vector<Json> short_chat() {
  Json from_record = stored_turn("t-2", {message("assistant", "Second:\r\n  the record's message.  ")},
                                 {{"status", "failed"}});
  from_record["userMessage"] = {{"role", "user"}, {"content", "shown text"},
                                {"metadata", {{"modelContent", "  what the model got  "}}}};
  Json driven = stored_turn("t-4", {message("user", "driven ask"), message("assistant", "driven reply")});
  driven["userMessage"] = {{"role", "user"}, {"content", "driven ask"}, {"metadata", {{"roduzazedDriven", true}}}};
  return {
      stored_turn("t-1", {message("user", "  Fix the parser\r\nplease  "),
                          message("assistant", "Let me look.", {{"reasoning", true}}),
                          edit_result({change("src/p.ts", "a\nb\nc\n", "a\nB\nc\n", "edit"),
                                        change("src/new.ts", "", "fresh\n", "create")}),
                          message("assistant", "  Parser fixed.\r\n"), message("assistant", "   ")}),
      from_record,
      stored_turn("t-3", {message("user", "by the way", {{"liteInterject", true}}), message("assistant", "Noted.")}),
      driven,
      stored_turn("t-5", {message("user", "Proxy asks", {{"viaRoduzazed", true}}),
                          edit_result({change("src/q.ts", "one\r\ntwo\n", "one\nthree\n", "edit")}),
                          message("assistant", "Proxy\r\nanswered.")}),
      stored_turn("t-6", {message("user", "still running"), message("assistant", "partial")}, Json::object(), false),
  };
}

// Twelve completed turns that each edit a file.
std::vector<Json> long_chat() {
  std::vector<Json> turns;
  for (int i = 1; i <= 12; ++i) {
    const std::string n = std::to_string(i);
    turns.push_back(stored_turn("l-" + n, {message("user", "Change f" + n), message("assistant", "Changed f" + n),
                                            edit_result({change("f" + n, "old " + n + "\n", "new " + n + "\n",
                                                                "edit")})}));
  }
  return turns;
}

const std::string kShortBlock = kTitle +
                                "\n\n[USER]\nFix the parser\nplease\n\n[AssistantToUser]\nParser fixed.\n\n[Edited]\n"
                                "```diff\n--- src/p.ts\n+++ src/p.ts\n@@ -2,1 +2,1 @@\n-b\n+B\n```"
                                "\n\n[USER]\nwhat the model got\n\n[AssistantToUser]\nSecond:\n  the record's message."
                                "\n\n[USER]\nProxy asks\n\n[AssistantToUser]\nProxy\nanswered.\n\n[Edited]\n"
                                "```diff\n--- src/q.ts\n+++ src/q.ts\n@@ -2,1 +2,1 @@\n-two\n+three\n```";

std::string long_block(int from) {
  std::string block = kTitle;
  for (int i = from; i <= 12; ++i) {
    const std::string n = std::to_string(i);
    block += "\n\n[USER]\nChange f" + n + "\n\n[AssistantToUser]\nChanged f" + n;
    // Edits show from the tenth-last completed turn on.
    if (i >= 3) {
      block += "\n\n[Edited]\n```diff\n--- f" + n + "\n+++ f" + n + "\n@@ -1,1 +1,1 @@\n-old " + n + "\n+new " + n +
               "\n```";
    }
  }
  return block;
}

class RecordedThreadOpening : public ::testing::Test {
 protected:
  RecordedThreadOpening() {
    paths_.data = dir_.path() / "data";
    paths_.cache = dir_.path() / "cache";
    std::filesystem::create_directories(root_);
    record("short", short_chat());
    record("long", long_chat());
  }

  void record(const std::string& thread, const std::vector<Json>& turns) {
    auto path = paths::workspace_history_db_path(paths_, root_.string());
    ASSERT_TRUE(path.ok()) << path.error();
    auto store = stores_.open(*path);
    ASSERT_TRUE(store.ok()) << store.error();
    for (const Json& turn : turns) ASSERT_TRUE(brain::upsert_brain_turn(**store, thread, turn).ok());
  }

  Json loaded(const std::string& thread) {
    auto path = paths::workspace_history_db_path(paths_, root_.string());
    auto store = stores_.open(*path);
    auto connection = (*store)->reader();
    auto loaded = brain::load_thread_with_turns(*connection, thread);
    return loaded.ok() && *loaded ? **loaded : Json();
  }

  TurnOpeningInput opening_input(std::uint64_t budget) const {
    TurnOpeningInput in;
    in.mode = "desktop";
    in.platform = "linux";
    in.workspace_attached = true;
    in.folder_path = root_.string();
    in.history_token_budget = budget;
    return in;
  }

  // The opening's messages as "role@slot: content".
  std::vector<std::string> open(const std::string& thread, std::uint64_t budget, const std::string& turn_id) {
    TurnWorld world;
    world.turn_id = turn_id;
    world.opening_input = opening_input(budget);
    const Json images = Json::array({{{"url", "https://x/shot.png"}, {"name", " shot "}}});
    build_turn_conversation(world, StoredThreadSource{paths_, stores_}, root_.string(), thread, false,
                            "  Next please.  ", images, std::nullopt, kFacts);
    std::vector<std::string> out;
    for (const llm::ProviderChatMessage& m : world.messages) {
      out.push_back(m.role + (m.context_slot ? "@" + std::to_string(*m.context_slot) : "") + ": " + m.content);
    }
    return out;
  }

  testing::TempDir dir_;
  std::filesystem::path root_ = dir_.path() / "work" / "app";
  ports::AppPaths paths_;
  brain::HistoryStores stores_;
};

TEST_F(RecordedThreadOpening, OpeningMessagesOfRecordedThreads) {
  const std::string system = "system: " + build_system_prompt(opening_input(0), kFacts);
  const std::string user = "user: Next please.\n\nUser has attached image: [shot]";
  EXPECT_EQ(open("short", 0, "turn-live"), (std::vector<std::string>{system, "system@0: " + kShortBlock, user}));
  EXPECT_EQ(open("long", 0, "turn-live"), (std::vector<std::string>{system, "system@0: " + long_block(1), user}));
  // The turn being run is not replayed; the others keep their edits.
  std::string without_l12 = long_block(1);
  without_l12.resize(without_l12.find("\n\n[USER]\nChange f12"));
  EXPECT_EQ(open("long", 0, "l-12"), (std::vector<std::string>{system, "system@0: " + without_l12, user}));
}

TEST_F(RecordedThreadOpening, BudgetLeavesOutTheOldestTurns) {
  const std::string prompt = build_system_prompt(opening_input(0), kFacts);
  const std::string user = "Next please.\n\nUser has attached image: [shot]";
  auto tokens = [](const std::vector<std::string>& texts) {
    std::uint64_t characters = 0;
    for (const std::string& text : texts) {
      for (unsigned char byte : text) characters += (byte & 0xC0) != 0x80 ? 1 : 0;
    }
    return (2 * characters + 6) / 7;
  };
  for (int from = 1; from <= 12; ++from) {
    const std::uint64_t budget = tokens({prompt, long_block(from), user});
    EXPECT_EQ(open("long", budget, "turn-live"),
              (std::vector<std::string>{"system: " + prompt, "system@0: " + long_block(from), "user: " + user}))
        << from;
  }
}

TEST_F(RecordedThreadOpening, AnswerOfTheTurnBefore) {
  struct Case {
    std::string thread;
    std::string turn_id;
    std::string answer;
    bool failed;
  };
  const std::vector<Case> cases = {
      {"short", "turn-live", "partial", false},
      {"short", "t-2", "Parser fixed.", false},
      {"short", "t-3", "", true},
      {"short", "t-4", "Noted.", false},
      {"short", "t-6", "Proxy\r\nanswered.", false},
      {"short", "t-1", "", false},
      {"long", "turn-live", "Changed f12", false},
      {"long", "l-5", "Changed f4", false},
  };
  for (const Case& c : cases) {
    TurnWorldSources sources{paths_};
    sources.stores = &stores_;
    TurnWorldRequest request;
    request.thread_id = c.thread;
    request.turn_id = c.turn_id;
    request.workspace_root = root_.string();
    request.user_text = "next";
    const TurnWorld world = mint_turn_world(sources, request);
    EXPECT_EQ(world.previous_answer_text, c.answer) << c.thread << " " << c.turn_id;
    EXPECT_EQ(world.previous_turn_failed, c.failed) << c.thread << " " << c.turn_id;
  }
}

// A chat of every kind of turn, long enough for the history budget to cut it: replies of many sizes (one far
// over a small budget), edits, Roduzazed-driven turns, side interjections, a failed and a stopped turn, a turn
// without an id, and, when `running_last`, its last turn unfinished.
// The turns' ids are `prefix` and their number (ids are the store's keys: each chat its own); the id-less one is
// `blank`.
std::vector<Json> varied_long_chat(const std::string& prefix, const std::string& blank, int turns, bool running_last) {
  std::vector<Json> out;
  for (int i = 1; i <= turns; ++i) {
    const std::string n = std::to_string(i);
    std::vector<Json> events = {message("user", "Ask " + n + std::string(static_cast<std::size_t>(i * 53 % 400), 'q')),
                                message("assistant", std::string(static_cast<std::size_t>(i * 97 % 1500), 'r') + n)};
    if (i % 3 == 0) events.push_back(edit_result({change("f" + n, "old " + n + "\n", "new " + n + "\n", "edit")}));
    if (i == turns - 4) events.push_back(message("assistant", std::string(6000, 'w') + " huge reply"));
    Json metadata = Json::object();
    if (i % 9 == 0) metadata["status"] = "failed";
    if (i % 13 == 0) metadata["status"] = "cancelled";
    Json turn = stored_turn(i == turns - 7 ? blank : prefix + n, std::move(events), std::move(metadata),
                            !(running_last && i == turns));
    if (i % 7 == 0) turn["userMessage"] = {{"role", "user"}, {"content", "driven"}, {"metadata", {{"roduzazedDriven", true}}}};
    if (i % 11 == 0) turn["rawEvents"][0]["metadata"] = {{"liteInterject", true}};
    out.push_back(std::move(turn));
  }
  return out;
}

// A turn of a long chat reads the stored turns the newest first and only as far back as its previous-turns block
// and the answer of the turn before can reach, and what it builds from them is what the whole thread gives: the
// opening for every budget, the block the wire cap shortens, and the answer, for the running turn and for turns
// already stored.
TEST_F(RecordedThreadOpening, ALongChatIsReadOnlyAsFarAsTheTurnUsesIt) {
  record("varied", varied_long_chat("v-", "", 80, false));
  record("varied-running", varied_long_chat("w-", "  ", 80, true));
  const std::string prompt = build_system_prompt(opening_input(0), kFacts);
  const StoredThreadSource source{paths_, stores_};
  struct Opened {
    Shapes messages;
    Shapes capped;
    std::string answer;
    bool failed = false;
  };
  const auto open_from = [&](const StoredThread& thread, std::uint64_t budget, const std::string& turn_id) {
    TurnWorld world;
    world.turn_id = turn_id;
    world.opening_input = opening_input(budget);
    build_turn_conversation(world, &thread, false, "Next please.", std::nullopt, std::nullopt, kFacts);
    Opened opened;
    opened.messages = recorded_shapes(world.messages);
    // The wire cap shortens the block from the turn's own reading, a little below what is sent now.
    world.wire_cap = estimate_wire_tokens(world.messages, world.tool_schemas) * 9 / 10;
    std::optional<records::CurrentVersionsDeposit> no_versions;
    cap_turn_wire(world, no_versions, false, source, root_.string(), "no-such-thread");
    opened.capped = recorded_shapes(world.messages);
    TurnWorldSources sources{paths_};
    TurnWorldRequest request;
    request.turn_id = turn_id;
    request.user_text = "Next please.";
    const TurnWorld minted = mint_turn_world(sources, request, &thread);
    opened.answer = minted.previous_answer_text;
    opened.failed = minted.previous_turn_failed;
    return opened;
  };
  const std::uint64_t one_turn = 300;
  const std::uint64_t prompt_tokens = (2 * prompt.size() + 6) / 7;
  std::size_t cut_short = 0;
  const std::vector<std::pair<std::string, std::string>> chats = {{"varied", "v-"}, {"varied-running", "w-"}};
  for (const auto& [thread_id, prefix] : chats) {
    const std::optional<StoredThread> whole = load_turn_thread(source, root_.string(), thread_id);
    ASSERT_TRUE(whole) << thread_id;
    ASSERT_EQ(whole->turns.size(), 80u) << thread_id;
    for (const std::string number : {"live", "80", "79", "60", "74", "30", "2"}) {
      const std::string turn_id = number == "live" ? "turn-live" : prefix + number;
      for (const std::uint64_t budget :
           {std::uint64_t{1}, one_turn, prompt_tokens + one_turn, prompt_tokens + 2 * one_turn,
            prompt_tokens + 3000, prompt_tokens + 9000, prompt_tokens + 40000, std::uint64_t{0}}) {
        const std::string name = thread_id + " " + turn_id + " budget " + std::to_string(budget);
        const std::optional<StoredThread> read = load_turn_thread(source, root_.string(), thread_id, budget, turn_id);
        ASSERT_TRUE(read) << name;
        const Opened expected = open_from(*whole, budget, turn_id);
        const Opened got = open_from(*read, budget, turn_id);
        EXPECT_EQ(got.messages, expected.messages) << name;
        EXPECT_EQ(got.capped, expected.capped) << name;
        EXPECT_EQ(got.answer, expected.answer) << name;
        EXPECT_EQ(got.failed, expected.failed) << name;
        // Every turn read is a turn of the thread, the newest ones, in order.
        ASSERT_LE(read->turns.size(), whole->turns.size()) << name;
        for (std::size_t i = 0; i < read->turns.size(); ++i) {
          EXPECT_EQ(read->turns[i].id, whole->turns[whole->turns.size() - read->turns.size() + i].id) << name;
        }
        // The answer before the second turn lies at the chat's start.
        if (budget != 0 && budget < prompt_tokens + 9000 && number != "2") {
          EXPECT_LT(read->turns.size(), whole->turns.size()) << name;
          ++cut_short;
        }
      }
    }
  }
  EXPECT_GT(cut_short, 0u);
}

// The varied long chat with question cards the user answered (one of them named with white space around the
// tool's name, another answering by the questions' ids) and a tool result that carries the reply's role.
std::vector<Json> asking_long_chat(const std::string& prefix, int turns) {
  std::vector<Json> out = varied_long_chat(prefix, "", turns, false);
  for (int i = 2; i <= turns; i += 5) {
    const std::string n = std::to_string(i);
    const std::string name = i % 10 == 2 ? " user_ask_question " : "user_ask_question";
    Json& events = out[static_cast<std::size_t>(i - 1)]["rawEvents"];
    Json questions = Json::array({{{"id", "q1"}, {"prompt", "Which file " + n + "?"}}});
    if (i % 3 == 0) questions.push_back({{"id", "q2"}, {"question", "Why?"}});
    events.push_back({{"type", "tool_call"}, {"name", name}, {"toolCallId", "ask-" + n}, {"status", "done"},
                      {"args", {{"questions", questions}}}});
    events.push_back({{"type", "tool_result"}, {"name", name}, {"toolCallId", "ask-" + n}, {"status", "done"},
                      {"result", i % 3 == 0 ? "q1: f" + n + "; q2: because" : "f" + n}});
    if (i % 4 == 0) events.push_back({{"type", "tool_result"}, {"role", "assistant"}, {"name", "grep"},
                                      {"content", "tool said " + n}, {"result", "x"}});
  }
  return out;
}

// Of a long chat read for its previous-turns block, only the turns whose edits the block shows (up to the tenth
// completed history turn from the end) carry their edits; the older ones are read for their messages and
// answers alone, so without edits, though the chat's every third turn made one, and with the same replies,
// answer and user's answers as the whole thread.
TEST_F(RecordedThreadOpening, ALongChatReadsOnlyTheShownTurnsEdits) {
  record("varied", varied_long_chat("v-", "", 80, false));
  record("varied-running", varied_long_chat("w-", "  ", 80, true));
  record("asking", asking_long_chat("a-", 80));
  const StoredThreadSource source{paths_, stores_};
  std::size_t answered = 0;
  for (const std::string thread_id : {"varied", "varied-running", "asking"}) {
    const std::optional<StoredThread> whole = load_turn_thread(source, root_.string(), thread_id);
    ASSERT_TRUE(whole) << thread_id;
    const std::optional<StoredThread> read = load_turn_thread(source, root_.string(), thread_id, 1000000, "turn-live");
    ASSERT_TRUE(read) << thread_id;
    ASSERT_EQ(read->turns.size(), whole->turns.size()) << thread_id;
    std::size_t completed = 0;
    std::size_t with_edits = 0;
    std::size_t without = 0;
    for (std::size_t i = whole->turns.size(); i > 0; --i) {
      const StoredTurn& stored = whole->turns[i - 1];
      const StoredTurn& got = read->turns[i - 1];
      ASSERT_EQ(got.id, stored.id);
      if (completed < 10) {
        EXPECT_EQ(got.edits, stored.edits) << thread_id << " " << stored.id;
        with_edits += !got.edits.empty();
      } else {
        EXPECT_TRUE(got.edits.empty()) << thread_id << " " << stored.id;
        without += !stored.edits.empty();
      }
      EXPECT_EQ(got.replies, stored.replies) << stored.id;
      EXPECT_EQ(got.answer, stored.answer) << stored.id;
      EXPECT_EQ(got.user_text, stored.user_text) << stored.id;
      EXPECT_EQ(got.status, stored.status) << stored.id;
      EXPECT_EQ(got.user_answers, stored.user_answers) << stored.id;
      EXPECT_EQ(got.lite_interject, stored.lite_interject) << stored.id;
      EXPECT_EQ(got.driver, stored.driver) << stored.id;
      if (completed >= 10) answered += got.user_answers.size();
      const bool history = !(i == whole->turns.size() && !stored.completed) && stored.driver != records::TurnDriver::kOrchestrator;
      if (history && stored.completed) ++completed;
    }
    EXPECT_GT(with_edits, 0u) << thread_id;
    EXPECT_GT(without, 10u) << thread_id;
  }
  EXPECT_GT(answered, 5u);
}

TEST_F(RecordedThreadOpening, LiteRenderingsAndDesignerTranscript) {
  const Json thread = loaded("short");
  using orchestrator::lite::LiteThreadBeat;
  EXPECT_EQ(orchestrator::lite::lite_thread_beats(thread),
            (std::vector<LiteThreadBeat>{{"Fix the parser\nplease", "[USER]"},
                                         {"Parser fixed.", "[CODINGAGENT]"},
                                         {"what the model got", "[USER]"},
                                         {"Second:\n  the record's message.", "[CODINGAGENT]"},
                                         {"Proxy asks", "[ASSISTANT]"},
                                         {"Proxy\nanswered.", "[CODINGAGENT]"}}));
  EXPECT_EQ(orchestrator::lite::lite_conversation_text(thread),
            "User:\nFix the parser\nplease\n\nCoding agent:\nParser fixed.\n\nUser:\nwhat the model got\n\n"
            "Coding agent:\nSecond:\n  the record's message.\n\nUser:\nby the way");
  EXPECT_EQ(orchestrator::designer::designer_transcript(thread),
            "Fix the parser\nplease\n\nParser fixed.\n\nshown text\n\nSecond:\n  the record's message.\n\nby the way"
            "\n\nNoted.\n\ndriven ask\n\ndriven reply\n\nProxy asks\n\nProxy\nanswered.\n\nstill running\n\npartial");
}

}  // namespace recorded_threads

}  // namespace
}  // namespace quorvex::turn
