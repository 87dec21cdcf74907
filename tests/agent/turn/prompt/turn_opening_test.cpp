// The opening messages of a turn over threads recorded in a real brain store, the user message content,
// and the reasoning helpers.

#include "agent/turn/prompt/turn_opening.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brain/history_stores.h"
#include "llm/kept_wire_text_release.h"
#include "llm/message_wire_text.h"
#include "brain/turn_upsert.h"
#include "paths/brain_paths.h"
#include "testing/brain_turn_fixture.h"
#include "testing/temp_dir.h"
#include "agent/turn/prompt/system_prompt.h"

namespace quorvex::turn {
namespace {

using llm::ProviderChatMessage;

const platform::HostPlatformFacts kFacts{"x86_64", false, platform::LocalDateTime{2026, 12, 18, 5, 10, 0, 3600}};
const std::string kTitle = "━━━ PREVIOUS MESSAGES FROM THIS CONVO - TOOL CALLS OMITTED FOR BREVITY ━━━";

// "[USER]" and "[AssistantToUser]" pieces of the recorded sample turns.
std::string turn_piece(int index) {
  const std::string n = std::to_string(index);
  return "[USER]\nPlease look at module " + n +
         " and tidy the imports.\n\n[AssistantToUser]\nThe imports of module " + n + " are tidy now.";
}

std::string block_of(std::vector<int> turns) {
  std::string block = kTitle;
  for (int index : turns) block += "\n\n" + turn_piece(index);
  return block;
}

// One message as "role@slot[cache]{images}: content".
std::string shape(const ProviderChatMessage& message) {
  std::string out = message.role;
  if (message.context_slot) out += "@" + std::to_string(*message.context_slot);
  if (message.cache_ephemeral) out += "[cache]";
  if (message.images) {
    out += "{";
    for (const std::string& image : *message.images) out += image + ";";
    out += "}";
  }
  return out + ": " + message.content;
}

std::vector<std::string> shapes(const std::vector<ProviderChatMessage>& messages) {
  std::vector<std::string> out;
  for (const ProviderChatMessage& message : messages) out.push_back(shape(message));
  return out;
}

std::uint64_t tokens_of(const std::vector<std::string>& texts) {
  std::uint64_t characters = 0;
  for (const std::string& text : texts) {
    for (unsigned char byte : text) characters += (byte & 0xC0) != 0x80 ? 1 : 0;
  }
  return (2 * characters + 6) / 7;
}

class TurnOpeningTest : public ::testing::Test {
 protected:
  TurnOpeningTest() {
    paths_.data = dir_.path() / "data";
    paths_.cache = dir_.path() / "cache";
    std::filesystem::create_directories(root_);
  }

  void record_turns(const std::string& thread, const std::vector<Json>& turns) {
    auto path = paths::workspace_history_db_path(paths_, root_.string());
    ASSERT_TRUE(path.ok()) << path.error();
    auto store = stores_.open(*path);
    ASSERT_TRUE(store.ok()) << store.error();
    for (const Json& turn : turns) ASSERT_TRUE(brain::upsert_brain_turn(**store, thread, turn).ok());
  }

  TurnOpeningInput opening_input() const {
    TurnOpeningInput in;
    in.mode = "desktop";
    in.platform = "linux";
    in.workspace_attached = true;
    in.folder_path = root_.string();
    in.history_token_budget = 0;
    return in;
  }

  TurnWorld world_with(TurnOpeningInput in, std::string turn_id = "turn-live") {
    TurnWorld world;
    world.turn_id = std::move(turn_id);
    world.opening_input = std::move(in);
    world.messages = {llm::new_chat_message("user", "stale")};
    return world;
  }

  std::vector<std::string> open(TurnWorld& world, const std::string& thread, bool driven = false,
                                std::optional<Json> images = std::nullopt,
                                std::optional<std::string> override_text = std::nullopt) {
    build_turn_conversation(world, StoredThreadSource{paths_, stores_}, root_.string(), thread, driven,
                            "  Now tidy module 4.  ", images, override_text, kFacts);
    return shapes(world.messages);
  }

  testing::TempDir dir_;
  std::filesystem::path root_ = dir_.path() / "work" / "app";
  ports::AppPaths paths_;
  brain::HistoryStores stores_;
};

TEST_F(TurnOpeningTest, OpensRecordedThreads) {
  record_turns("thread-1",
               {testing::sample_tool_turn(1), testing::sample_tool_turn(2), testing::sample_tool_turn(3)});
  Json driven_turn = testing::sample_tool_turn(9);
  driven_turn["userMessage"]["metadata"] = {{"roduzazedDriven", true}};
  Json unfinished = testing::sample_tool_turn(10);
  unfinished.erase("completedAt");
  record_turns("thread-2",
               {testing::sample_tool_turn(5), driven_turn, testing::sample_tool_turn(6), unfinished});
  record_turns("thread-3", {testing::sample_tool_turn(7), testing::sample_tool_turn(8)});

  const std::string prompt = build_system_prompt(opening_input(), kFacts);
  const std::string system = "system[cache]: " + prompt;
  const std::string user = "user[cache]: Now tidy module 4.";
  ProviderChatMessage context = llm::new_chat_message("system", "  seated context  ");
  context.context_slot = 9;

  struct Case {
    const char* name;
    std::string thread;
    bool driven;
    std::string turn_id;
    std::vector<ProviderChatMessage> context;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"every finished turn replayed",
       "thread-1",
       false,
       "turn-live",
       {},
       {system, "system@0[cache]: " + block_of({1, 2, 3}), user}},
      {"Roduzazed-driven and unfinished turns left out; context copied unchanged",
       "thread-2",
       false,
       "turn-live",
       {context},
       {system, "system@0[cache]: " + block_of({5, 6}), user, "system@9:   seated context  "}},
      {"the turn being run is not replayed",
       "thread-3",
       false,
       "turn-8",
       {},
       {system, "system@0[cache]: " + block_of({7}), user}},
      {"a Roduzazed-driven turn gets no block", "thread-1", true, "turn-live", {}, {system, user}},
      {"a thread the store does not hold",
       "no-such-thread",
       false,
       "turn-live",
       {context},
       {system, user, "system@9:   seated context  "}},
  };
  for (const Case& c : cases) {
    TurnOpeningInput in = opening_input();
    in.context_messages = c.context;
    TurnWorld world = world_with(in, c.turn_id);
    EXPECT_EQ(open(world, c.thread, c.driven), c.messages) << c.name;
    EXPECT_FALSE(world.opening_input.has_value()) << c.name;
  }
}

TEST_F(TurnOpeningTest, BudgetDropsTheOldestTurnsFirst) {
  record_turns("thread-1",
               {testing::sample_tool_turn(1), testing::sample_tool_turn(2), testing::sample_tool_turn(3)});
  const std::string prompt = build_system_prompt(opening_input(), kFacts);
  const std::string content = "Now tidy module 4.";
  ProviderChatMessage context = llm::new_chat_message("system", "ctx ✓");
  context.context_slot = 3;
  const std::vector<std::string> blocks = {block_of({1, 2, 3}), block_of({2, 3}), block_of({3}), ""};

  for (std::size_t kept = 0; kept < blocks.size(); ++kept) {
    const std::uint64_t fits = tokens_of({prompt, blocks[kept], content, context.content});
    for (const std::uint64_t budget : {fits, fits - 1}) {
      const std::size_t skip = budget == fits ? kept : std::min<std::size_t>(kept + 1, 3);
      TurnOpeningInput in = opening_input();
      in.history_token_budget = budget;
      in.context_messages = {context};
      TurnWorld world = world_with(in);
      std::vector<std::string> expected = {"system[cache]: " + prompt};
      if (!blocks[skip].empty()) expected.push_back("system@0[cache]: " + blocks[skip]);
      expected.push_back("user[cache]: " + content);
      expected.push_back("system@3: ctx ✓");
      EXPECT_EQ(open(world, "thread-1"), expected) << "budget " << budget;
    }
  }
}

// A rebuild of the opening within the turn (after a tool round) makes its block from the opening's reading of
// the thread: what the store gains meanwhile stays out, and the history budget's search runs again on it.
TEST_F(TurnOpeningTest, ARebuildWithinTheTurnTakesTheBlockFromTheOpeningsReading) {
  const std::string prompt = build_system_prompt(opening_input(), kFacts);
  const std::string content = "Now tidy module 4.";
  struct Rebuild {
    const char* name;
    std::uint64_t budget;  // the rebuild's history budget
    std::string block;     // the rebuilt block
  };
  const std::vector<Rebuild> rebuilds = {
      {"the whole block", 0, block_of({1, 2})},
      {"the budget leaves the oldest turn out", tokens_of({prompt, block_of({2}), content}), block_of({2})},
      {"the budget leaves every turn out", tokens_of({prompt, content}), ""},
  };
  for (std::size_t r = 0; r < rebuilds.size(); ++r) {
    const Rebuild& rebuild = rebuilds[r];
    const std::string thread = "thread-rebuilt-" + std::to_string(r);
    record_turns(thread, {testing::sample_tool_turn(1), testing::sample_tool_turn(2)});
    TurnWorld world = world_with(opening_input());
    EXPECT_EQ(open(world, thread),
              (std::vector<std::string>{"system[cache]: " + prompt, "system@0[cache]: " + block_of({1, 2}),
                                        "user[cache]: " + content}))
        << rebuild.name;
    ASSERT_NE(world.previous_turns, nullptr) << rebuild.name;

    // The store gains a turn after the opening read the thread.
    record_turns(thread, {testing::sample_tool_turn(3)});
    TurnOpeningInput in = opening_input();
    in.history_token_budget = rebuild.budget;
    world.opening_input = in;
    std::vector<std::string> expected = {"system[cache]: " + prompt};
    if (!rebuild.block.empty()) expected.push_back("system@0[cache]: " + rebuild.block);
    expected.push_back("user[cache]: " + content);
    EXPECT_EQ(open(world, thread), expected) << rebuild.name;
  }

  // A turn that opened with no reading of its thread reads it at its first build (the sample turns' ids are the
  // same in every thread, so the last thread they were stored in holds them).
  TurnWorld unread = world_with(opening_input());
  EXPECT_EQ(open(unread, "thread-rebuilt-" + std::to_string(rebuilds.size() - 1)),
            (std::vector<std::string>{"system[cache]: " + prompt, "system@0[cache]: " + block_of({1, 2, 3}),
                                      "user[cache]: " + content}));
}

TEST_F(TurnOpeningTest, OpensOnceAndCarriesTheUserImages) {
  TurnOpeningInput in = opening_input();
  in.user_images = {"data:image/png;base64,AA", "https://x/b.png"};
  TurnWorld world = world_with(in);
  const Json images =
      Json::array({"data:image/png;base64,AA", {{"url", "https://x/b.png"}, {"name", " shot "}}});
  const std::vector<std::string> opened = open(world, "thread-1", false, images, std::string("  "));
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1],
            "user[cache]{data:image/png;base64,AA;https://x/b.png;}: Now tidy module 4.\n\n"
            "User has attached images: [image-1], [shot]");

  // The input is gone: a second call changes nothing.
  EXPECT_EQ(open(world, "thread-1"), opened);

  // A turn already under way keeps its messages and drops the input.
  TurnWorld running = world_with(opening_input());
  running.turn_start_mark = 2;
  EXPECT_EQ(open(running, "thread-1"), std::vector<std::string>{"user: stale"});
  EXPECT_FALSE(running.opening_input.has_value());
}

TEST(UserMessageContent, TextOverrideAndAttachmentLine) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<Json> images;
    std::optional<std::string> override_text;
    std::string content;
  };
  const std::vector<Case> cases = {
      {"plain", " hi\n", std::nullopt, std::nullopt, "hi"},
      {"override wins", "shown", std::nullopt, std::string(" for the model "), "for the model"},
      {"blank override falls back", "shown", std::nullopt, std::string(" \n"), "shown"},
      {"two unnamed images and no text", "  ", Json::array({"a", "b"}), std::nullopt,
       "User has attached images: [image-1], [image-2]"},
      {"one named image", "look", Json::array({{{"dataUrl", "d"}, {"name", "  shot.png "}}}), std::nullopt,
       "look\n\nUser has attached image: [shot.png]"},
      {"skipped elements keep their numbers; an empty string still counts", "",
       Json::array({7, "", {{"url", ""}}, {{"src", 3}}, {{"src", "s"}, {"name", 4}}}), std::nullopt,
       "User has attached images: [image-2], [image-5]"},
      {"a non-array images value", "x", Json{{"url", "a"}}, std::nullopt, "x"},
      {"nothing at all", "", Json::array(), std::nullopt, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render_user_message_content(c.text, c.images, c.override_text), c.content) << c.name;
  }
}

TEST(ReasoningHelpers, TrimsAllButTheLatestSixToolCallMessages) {
  auto assistant = [](bool calls, std::string reasoning) {
    ProviderChatMessage message = llm::new_chat_message("assistant", "a");
    if (calls)
      message.tool_calls = std::vector<llm::ProviderToolCall>{llm::ProviderToolCall{"c", "function", {}}};
    message.reasoning = std::move(reasoning);
    message.reasoning_details = Json::array({{{"text", "r"}}});
    return message;
  };
  for (const std::size_t with_calls : {6u, 7u, 9u}) {
    std::vector<ProviderChatMessage> messages = {assistant(false, "old plain")};
    for (std::size_t i = 0; i < with_calls; ++i) {
      messages.push_back(assistant(true, "r" + std::to_string(i)));
      messages.push_back(llm::new_tool_result_message("c", "ok"));
    }
    ProviderChatMessage empty_calls = assistant(false, "empty list");
    empty_calls.tool_calls = std::vector<llm::ProviderToolCall>{};
    messages.push_back(empty_calls);
    trim_old_reasoning_details(messages);

    EXPECT_EQ(messages.front().reasoning, "old plain");
    EXPECT_EQ(messages.back().reasoning, "empty list");
    for (std::size_t i = 0; i < with_calls; ++i) {
      const ProviderChatMessage& message = messages[1 + 2 * i];
      const bool trimmed = i + 6 < with_calls;
      EXPECT_EQ(message.reasoning, trimmed ? "" : "r" + std::to_string(i)) << with_calls << " " << i;
      EXPECT_EQ(message.reasoning_details, trimmed ? Json::array() : Json::array({{{"text", "r"}}}));
      EXPECT_EQ(message.content, "a");
    }
  }
}

// A trimmed message's kept wire text, where it stands, reads as the message written afresh, for every family of
// model, and gives the message back with its reasoning emptied.
TEST(ReasoningHelpers, ATrimmedMessageKeepsOnlyAWireTextThatStillReadsAsIt) {
  const std::vector<std::pair<std::string, bool>> models = {
      {"vendor/bench-model", false},          {"anthropic/claude-sonnet-4", true}, {"google/gemini-3-pro", false},
      {"deepseek/deepseek-r1", false},        {"qwen/qwen3-coder", false},         {"openai/gpt-5", false},
      {"vendor/bench-model", true}};
  for (const auto& [model, openrouter] : models) {
    const llm::WireDialect dialect = llm::wire_dialect(model, openrouter);
    std::vector<ProviderChatMessage> messages;
    for (std::size_t i = 0; i < 9; ++i) {
      llm::ProviderToolCall call{"c" + std::to_string(i), "function", {"tool", R"({"path":"a.ts"})"}};
      ProviderChatMessage message = llm::new_assistant_tool_calls_message("step", {call});
      if (i % 2 == 0) {
        message.reasoning = "thought " + std::to_string(i);
        message.reasoning_details = Json::array({{{"type", "reasoning.text"}, {"text", "r"}}});
      }
      messages.push_back(std::move(message));
      messages.push_back(llm::new_tool_result_message(call.id, "ok"));
    }
    for (const ProviderChatMessage& message : messages) (void)llm::kept_wire_text(message, model, dialect);
    trim_old_reasoning_details(messages);
    std::size_t stood = 0;
    for (std::size_t at = 0; at < messages.size(); ++at) {
      const ProviderChatMessage& message = messages[at];
      ProviderChatMessage fresh = message;
      fresh.kept_wire.reset();
      if (message.kept_wire) {
        ++stood;
        EXPECT_TRUE(llm::wire_text_holds(*message.kept_wire, message)) << model << " " << at;
      }
      EXPECT_EQ(llm::kept_wire_text(message, model, dialect, llm::KeptTexts::hold).text,
                llm::kept_wire_text(fresh, model, dialect).text)
          << model << " " << at;
      const ProviderChatMessage back = llm::restore_chat_message(llm::keep_chat_message(message, llm::KeptTexts::hold));
      EXPECT_EQ(back.reasoning, message.reasoning) << model << " " << at;
      EXPECT_EQ(back.reasoning_details, message.reasoning_details) << model << " " << at;
    }
    EXPECT_EQ(messages[0].reasoning, "");
    EXPECT_EQ(messages[2].reasoning_details, Json::array());
    // An unknown family's wire carries no reasoning: its three trimmed texts stand with the rest.
    EXPECT_EQ(stood, messages.size() - (dialect.family == llm::ModelFamily::Other ? 0 : 3)) << model;
  }
}

TEST(ReasoningHelpers, ClipAndCondenseSchema) {
  const std::string ascii(9999, 'x');
  EXPECT_EQ(clip_reasoning_text(ascii), ascii);
  std::string wide;
  for (int i = 0; i < 10000; ++i) wide += "é";
  const std::string clipped = clip_reasoning_text(wide);
  EXPECT_EQ(clipped.size(), 9999u * 2);
  EXPECT_EQ(clipped, wide.substr(0, 9999 * 2));
  EXPECT_EQ(
      build_condense_output_schema().dump(),
      "{\"additionalProperties\":false,\"properties\":{\"condensed\":{\"description\":\"Smaller version of "
      "the "
      "reasoning in the same voice, focused on important understanding or decisions.\",\"type\":\"string\"}},"
      "\"required\":[\"condensed\"],\"type\":\"object\"}");
}

}  // namespace
}  // namespace quorvex::turn
