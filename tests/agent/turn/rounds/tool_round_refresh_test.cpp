#include "agent/turn/rounds/tool_round_refresh.h"
#include "agent/turn/context/step_budget.h"
#include "agent/turn/context/path_notes.h"
#include "agent/turn/prompt/turn_opening.h"
#include "platform/host_platform_facts.h"
#include "llm/kept_wire_text_release.h"
#include "llm/message_wire_text.h"
#include "llm/provider_settings.h"
#include "llm/request_body.h"

#include <map>
#include <set>

#include <gtest/gtest.h>

namespace quorvex::turn {
namespace {

namespace receipt = tools::wire::receipt;
using Texts = std::vector<std::string>;

std::string refresh_block(std::string_view path) {
  return "###### FILE\nsourceFile: " + std::string(path) + "\n```ts\nold\n```\n###### END FILE";
}

llm::ProviderChatMessage call_message(std::string id) {
  llm::ProviderToolCall call;
  call.id = std::move(id);
  call.function = {"workspace_read_files", "{}"};
  return llm::new_assistant_tool_calls_message("", {call});
}

llm::ProviderChatMessage refresh_seating(std::string id, std::string path) {
  auto message = llm::new_tool_result_message(id, refresh_block(path));
  message.metadata = Json{{path, "v1"}};
  return message;
}

tools::ToolResult mutation(std::string path, std::string kind) {
  return tools::tool_result_from_json(
      Json{{"wireKind", "mutation"}, {"completedChanges", {{{"path", std::move(path)}, {"kind", std::move(kind)}}}}});
}

Texts refresh_shape(const std::vector<llm::ProviderChatMessage>& messages) {
  Texts out;
  for (const auto& m : messages) {
    std::string line = m.role + ":" + m.content.substr(0, 20);
    if (m.context_slot) line += "@" + std::to_string(*m.context_slot);
    out.push_back(line);
  }
  return out;
}

class SeatRefresh : public ::testing::Test {
 protected:
  std::vector<llm::ProviderChatMessage> conversation = {call_message("r0"), refresh_seating("r0", "/a.ts")};
  std::vector<llm::ProviderChatMessage> wire = {call_message("r1"), refresh_seating("r1", "/a.ts")};
  CallsById calls = {{"r1", {receipt::ReadIntoCurrentVersions{{"/a.ts"}}}}};
  Texts called = {"r1"};
  CompactedGroups groups;
  std::set<std::string> touched;
  ToolExchangeRecords records() { return {wire, calls, called, groups}; }
};

TEST_F(SeatRefresh, AnEditRefreshesTheSeatsOfItsFiles) {
  EXPECT_FALSE(refresh_seats_after_mutation(touched, mutation("a.ts", "edit"), conversation, nullptr, records(), false));
  EXPECT_TRUE(touched.empty());

  EXPECT_TRUE(refresh_seats_after_mutation(touched, mutation("a.ts", "edit"), conversation, nullptr, records(), true));
  EXPECT_EQ(touched, (std::set<std::string>{"/a.ts"}));
  EXPECT_NE(conversation[1].content.find("[Superseded by newer version below]"), std::string::npos);
  // The read seated nothing else: it stays, its stale body hung as a reference.
  ASSERT_EQ(wire.size(), 2u);
  EXPECT_NE(wire[1].content.find("[Superseded by newer version below]"), std::string::npos);
  EXPECT_TRUE(calls.contains("r1"));
}

TEST_F(SeatRefresh, ADeletionChangesNoSeatedBody) {
  EXPECT_FALSE(refresh_seats_after_mutation(touched, mutation("a.ts", "delete"), conversation, nullptr, records(), true));
  EXPECT_EQ(touched, (std::set<std::string>{"/a.ts"}));
  EXPECT_EQ(conversation[1].content, refresh_block("/a.ts"));
  EXPECT_EQ(wire.size(), 2u);
}

TEST(PathNotes, AppendOnlyNewNotes) {
  std::vector<tools::PathNote> list = {{{"a"}, "read"}};
  std::vector<tools::PathNote> notes = {{{"a"}, " read "}, {{"a", "b"}, "read"}, {{"a", "b"}, "read"}};
  append_unique_path_notes(list, std::move(notes));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].paths, (Texts{"a", "b"}));
}

TEST(PathNotes, BlankNotesAreDroppedAndKeptNotesTrimmed) {
  std::vector<tools::PathNote> list;
  std::vector<tools::PathNote> notes = {
      {{"a"}, " \n "}, {{"b"}, "  seen  "}, {{"b"}, "seen\t"}, {{"c", "b"}, "seen"}, {{"b", "c"}, "seen"}};
  append_unique_path_notes(list, std::move(notes));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].paths, (Texts{"b"}));
  EXPECT_EQ(list[0].text, "seen");
  EXPECT_EQ(list[1].paths, (Texts{"c", "b"}));
  EXPECT_EQ(list[2].paths, (Texts{"b", "c"}));
}

TEST(RefreshTail, RebuildsTheTailAfterTheMark) {
  TurnWorld world;
  auto cleared = llm::new_chat_message("system", "cleared");
  cleared.context_slot = 7;
  auto old_notice = llm::new_chat_message("system", "old notice");
  old_notice.context_slot = 10;
  world.messages = {llm::new_chat_message("system", "earlier turn"), llm::new_user_message("question"), cleared,
                    old_notice};
  world.turn_start_mark = 1;
  // Seven exchanges, each call with its reasoning; only the first is recorded (and so pruned).
  std::vector<llm::ProviderChatMessage> wire;
  for (int n = 1; n <= 7; ++n) {
    const std::string id = "c" + std::to_string(n);
    wire.push_back(call_message(id));
    wire.back().reasoning = "why " + id;
    wire.push_back(llm::new_tool_result_message(id, "raw output"));
  }
  CallsById calls = {{"c1", {receipt::PlainText{"\u2713 Noted"}}}};
  Texts called = {"c1"};
  CompactedGroups groups;
  bool touched = true;
  bool pending = true;
  std::vector<tools::PathNote> notes;
  std::vector<tools::PathNote> new_notes = {{{"a.ts"}, "read"}};
  ToolRoundRefresh refresh{touched, pending, notes, new_notes, true, {}, {wire, calls, called, groups},
                           tools::TurnSeats{{tools::ToolKind::Skill, {{"deploy", "Run the deploy script."}}}},
                           "(User's current date/time is: Thu, December 17, 2026 09:05 UTC+1.)"};
  refresh_tail_after_tool_round(world, refresh);
  Texts expected = {"system:earlier turn", "user:question", "system:━━━ LOADED WOR@1", "assistant:",
                    "tool:\u2713 Noted"};
  for (int n = 2; n <= 7; ++n) {
    expected.push_back("assistant:");
    expected.push_back("tool:raw output");
  }
  expected.push_back("system:(User's current date@10");
  EXPECT_EQ(refresh_shape(world.messages), expected);
  EXPECT_EQ(world.messages.back().content,
            next_move_notice("(User's current date/time is: Thu, December 17, 2026 09:05 UTC+1.)"));
  // Reasoning stays on the latest six assistant tool-call messages only.
  EXPECT_EQ(world.messages[3].reasoning, "");
  EXPECT_EQ(world.messages[3].reasoning_details, Json::array());
  EXPECT_EQ(world.messages[5].reasoning, "why c2");
  EXPECT_EQ(world.messages[15].reasoning, "why c7");
  EXPECT_EQ(wire[0].reasoning, "") << "the exchanges themselves are trimmed";
  EXPECT_EQ(notes.size(), 1u);
  EXPECT_EQ(groups, (CompactedGroups{{"c1"}}));
  EXPECT_FALSE(pending);
  EXPECT_TRUE(touched);
}


// The body a request of the world sends, as one text; and the texts it sent for each message.
struct SentRequest {
  std::string body;
  std::vector<std::shared_ptr<const llm::KeptWireText>> texts;
};
SentRequest send_world(const TurnWorld& world) {
  llm::WrittenRequestBody written = llm::write_agent_chat_request(world.model, world.messages, {}, {}, 0.2, std::nullopt,
                                                                  std::nullopt, "thread-1", true);
  SentRequest sent{{}, written.sent};
  const http::HttpBodyPieces pieces = llm::sent_body_pieces(std::move(written));
  for (std::string_view piece : pieces.pieces) sent.body += piece;
  return sent;
}

TEST(RefreshTail, EachRequestOfALongTurnWritesOnlyItsNewAndChangedExchanges) {
  TurnWorld world;
  world.model = "vendor/some-model";
  const std::vector<llm::ProviderChatMessage> opening = {llm::new_chat_message("system", "earlier turn"),
                                                         llm::new_user_message("question")};
  world.turn_start_mark = 1;
  std::vector<llm::ProviderChatMessage> wire;
  CallsById calls;
  Texts called;
  CompactedGroups groups;
  std::vector<tools::PathNote> notes;
  std::map<std::string, std::shared_ptr<const llm::KeptWireText>> written_before;  // by the wire text
  // Nine rounds, each call with its reasoning and long arguments: from the seventh on, the oldest call that
  // still has its reasoning loses it, so that one call is written again each round.
  for (int round = 1; round <= 9; ++round) {
    const std::string id = "c" + std::to_string(round);
    llm::ProviderToolCall call;
    call.id = id;
    call.function = {"workspace_query", Json{{"query", std::string(4000, 'a' + round)}}.dump()};
    wire.push_back(llm::new_assistant_tool_calls_message("step " + id, {call}));
    wire.back().reasoning = "why " + id;
    wire.push_back(llm::new_tool_result_message(id, "matches for " + id));
    world.messages = opening;  // the conversation is rebuilt before each round's refresh
    bool touched = false;
    bool pending = false;
    std::vector<tools::PathNote> new_notes;
    ToolRoundRefresh refresh{touched, pending, notes, new_notes, true, {}, {wire, calls, called, groups},
                             std::nullopt, "(date)"};
    refresh_tail_after_tool_round(world, refresh);

    const SentRequest sent = send_world(world);
    // What goes out is what the body's writer makes of the messages afresh.
    TurnWorld fresh = world;
    for (const llm::ProviderChatMessage& message : fresh.messages) message.kept_wire.reset();
    EXPECT_EQ(sent.body, send_world(fresh).body) << "round " << round;
    // Every exchange sent before is sent again from the text written then, but the one whose reasoning was
    // trimmed (the message changed, though this family's wire does not carry reasoning).
    std::size_t again = 0;
    std::size_t rewritten = 0;
    for (const auto& text : sent.texts) {
      const bool exchange = text->text.find("\"role\":\"tool\"") != std::string::npos ||
                            text->text.find("\"tool_calls\"") != std::string::npos;
      if (!exchange) continue;  // the opening and the notice are seated anew each round
      const auto before = written_before.find(std::string(text->text));
      if (before == written_before.end()) continue;
      ++again;
      if (before->second.get() != text.get()) ++rewritten;
    }
    EXPECT_EQ(again, 2u * std::size_t(round - 1)) << "round " << round;
    EXPECT_EQ(rewritten, round >= 7 ? 1u : 0u) << "round " << round;
    for (const auto& text : sent.texts) written_before.insert_or_assign(std::string(text->text), text);
  }
}

// One round of a long turn: a call with long arguments and its answer; every other one is recorded (its
// receipt noted), and so pruned to its summary in later rounds. Gives the call's id.
std::string add_round_exchange(int round, std::vector<llm::ProviderChatMessage>& wire, CallsById& calls,
                               Texts& called) {
  const std::string id = "c" + std::to_string(round);
  llm::ProviderToolCall call;
  call.id = id;
  call.function = {"workspace_query", Json{{"query", std::string(4000, 'a' + round)}}.dump()};
  wire.push_back(llm::new_assistant_tool_calls_message("step " + id, {call}));
  wire.back().reasoning = "why " + id;
  wire.push_back(llm::new_tool_result_message(id, "matches for " + id));
  if (round % 2 == 1) {
    calls[id] = {receipt::PlainText{"\u2713 Noted " + id}};
    called.push_back(id);
  }
  return id;
}

// A long turn as its refreshes see it: each round adds an exchange, every other one is recorded (and so pruned
// to its summary, which later rounds render again), and from the seventh round the oldest call that still has
// its reasoning loses it. The refresh after each round writes the texts of the new and changed exchanges and
// checks none of the others again, and every exchange's text, on the record and on its copy in the tail, still
// reads as the exchange: what changed an exchange let go of its text.
TEST(RefreshTail, TheRefreshAfterEachRoundChecksNoKeptExchangeAndLeavesNoneStale) {
  TurnWorld world;
  world.model = "vendor/some-model";
  const std::vector<llm::ProviderChatMessage> opening = {llm::new_chat_message("system", "earlier turn"),
                                                         llm::new_user_message("question")};
  world.turn_start_mark = 1;
  std::vector<llm::ProviderChatMessage> wire;
  CallsById calls;
  Texts called;
  CompactedGroups groups;
  std::vector<tools::PathNote> notes;
  const llm::WireDialect dialect = llm::wire_dialect(world.model, llm::uses_house_endpoint(world.endpoint));
  for (int round = 1; round <= 12; ++round) {
    const std::string id = add_round_exchange(round, wire, calls, called);
    world.messages = opening;  // the conversation is rebuilt before each round's refresh
    bool touched = true;
    bool pending = false;
    std::vector<tools::PathNote> new_notes;
    ToolRoundRefresh refresh{touched, pending, notes, new_notes, true, {}, {wire, calls, called, groups},
                             std::nullopt, "(date)"};
    const std::uint64_t checks_before = llm::wire_text_checks_on_this_thread();
    refresh_tail_after_tool_round(world, refresh);
    EXPECT_EQ(llm::wire_text_checks_on_this_thread() - checks_before, 0u) << "round " << round;

    std::size_t exchanges_in_tail = 0;
    for (const llm::ProviderChatMessage& message : wire) {
      ASSERT_TRUE(message.kept_wire) << "round " << round;
      EXPECT_TRUE(llm::wire_text_holds(*message.kept_wire, message)) << "round " << round << ": " << message.content;
    }
    for (const llm::ProviderChatMessage& message : world.messages) {
      if (message.role != "tool" && !message.tool_calls) continue;
      ++exchanges_in_tail;
      ASSERT_TRUE(message.kept_wire) << "round " << round;
      EXPECT_EQ(message.kept_wire->dialect, dialect);
      EXPECT_TRUE(llm::wire_text_holds(*message.kept_wire, message)) << "round " << round << ": " << message.content;
    }
    EXPECT_EQ(exchanges_in_tail, wire.size()) << "round " << round;
    // The request checks only the messages that carry a text other than an exchange's: here none (the opening
    // and the notice are made afresh each round, so their texts are written, not checked).
    const std::uint64_t request_checks_before = llm::wire_text_checks_on_this_thread();
    llm::write_wire_texts(world.messages, world.model, dialect, exchange_wire_texts(wire, dialect));
    EXPECT_EQ(llm::wire_text_checks_on_this_thread() - request_checks_before, 0u) << "round " << round;
    // Once written, those texts are checked as every message's that carries no exchange's text (the opening's
    // two and the notice), and written again where they no longer read as their message.
    std::vector<llm::ProviderChatMessage> changed = world.messages;
    changed[1].content += " (changed)";
    const std::uint64_t changed_checks_before = llm::wire_text_checks_on_this_thread();
    llm::write_wire_texts(changed, world.model, dialect, exchange_wire_texts(wire, dialect));
    EXPECT_EQ(llm::wire_text_checks_on_this_thread() - changed_checks_before, changed.size() - wire.size())
        << "round " << round;
    EXPECT_TRUE(llm::wire_text_holds(*changed[1].kept_wire, changed[1])) << "round " << round;
    // What goes out is what the body's writer makes of the messages afresh.
    TurnWorld fresh = world;
    for (const llm::ProviderChatMessage& message : fresh.messages) message.kept_wire.reset();
    EXPECT_EQ(send_world(world).body, send_world(fresh).body) << "round " << round;
  }
  EXPECT_FALSE(groups.empty()) << "the recorded exchanges were pruned";
}


// A long turn as the loop runs it: before each round's refresh the conversation is rebuilt, from a new opening
// (the chat's first turn) or on the turn's kept head, which takes the exchanges out, and the refresh puts them
// back. Every other exchange is recorded (and so pruned to its summary), and from the seventh round the oldest
// call that still has its reasoning loses it. The copies of the exchanges that did not change are the ones the
// tail held before (each call's long arguments are not copied again every round); the new and changed ones are
// copied afresh and read as their records; what goes out is what the body's writer makes of the messages
// afresh.
TEST(RefreshTail, AnExchangeThatDidNotChangeKeepsItsCopyInTheTailFromRoundToRound) {
  for (const bool kept_head : {false, true}) {
    SCOPED_TRACE(kept_head ? "on a kept head" : "from a new opening");
    TurnWorld world;
    world.model = "vendor/some-model";
    world.messages = {llm::new_chat_message("system", "earlier turn"), llm::new_user_message("question")};
    world.turn_start_mark = kept_head ? 1 : 0;
    std::vector<llm::ProviderChatMessage> wire;
    CallsById calls;
    Texts called;
    CompactedGroups groups;
    std::vector<tools::PathNote> notes;
    // The calls whose copies the tail held after the round before. Each such copy's arguments are given room to
    // grow (which changes no byte of them): a copy made anew has none, so the one the tail held is known again
    // by its room, wherever a new copy's bytes land.
    std::set<std::string> copied_before;
    for (int round = 1; round <= 12; ++round) {
      const std::string id = add_round_exchange(round, wire, calls, called);
      // The reasoning the refresh will trim (the oldest call that still has it, from the seventh round on).
      std::optional<std::string> trimmed_call;
      if (round >= 7) trimmed_call = "c" + std::to_string(round - 6);

      if (!kept_head) world.opening_input = TurnOpeningInput{.mode = "desktop", .platform = "linux"};
      build_turn_conversation(world, nullptr, false, "question", std::nullopt, std::nullopt,
                              platform::HostPlatformFacts{});
      bool touched = true;
      bool pending = false;
      std::vector<tools::PathNote> new_notes;
      ToolRoundRefresh refresh{touched, pending, notes, new_notes, true, {}, {wire, calls, called, groups},
                               std::nullopt, "(date)"};
      refresh_tail_after_tool_round(world, refresh);
      EXPECT_TRUE(world.dropped_exchange_copies.empty()) << "round " << round;

      std::size_t calls_in_tail = 0;
      std::size_t kept_copies = 0;
      for (llm::ProviderChatMessage& message : world.messages) {
        if (message.role != "tool" && !message.tool_calls) continue;
        ASSERT_TRUE(message.kept_wire) << "round " << round;
        EXPECT_TRUE(llm::wire_text_holds(*message.kept_wire, message)) << "round " << round << ": " << message.content;
        if (!message.tool_calls) continue;
        ++calls_in_tail;
        llm::ProviderToolCall& sent = message.tool_calls->front();
        std::string& arguments = sent.function.arguments;
        const bool held_before = arguments.capacity() > arguments.size();
        if (copied_before.contains(sent.id)) {
          if (sent.id == trimmed_call) {
            EXPECT_EQ(message.reasoning, "") << "round " << round << ": " << sent.id;
            EXPECT_FALSE(held_before) << "round " << round << ": " << sent.id << " changed, yet its copy was kept";
          } else {
            EXPECT_TRUE(held_before) << "round " << round << ": " << sent.id << " copied again";
            ++kept_copies;
          }
        } else {
          EXPECT_FALSE(held_before) << "round " << round << ": " << sent.id;
        }
        arguments.reserve(arguments.size() + 64);
        copied_before.insert(sent.id);
      }
      EXPECT_EQ(calls_in_tail, std::size_t(round)) << "round " << round;
      EXPECT_EQ(kept_copies, std::size_t(round - 1) - (trimmed_call ? 1u : 0u)) << "round " << round;

      TurnWorld fresh = world;
      for (const llm::ProviderChatMessage& message : fresh.messages) message.kept_wire.reset();
      EXPECT_EQ(send_world(world).body, send_world(fresh).body) << "round " << round;
    }
    EXPECT_FALSE(groups.empty()) << "the recorded exchanges were pruned";
  }
}

}  // namespace
}  // namespace quorvex::turn
