#include "agent/turn/stream/turn_feed_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/feed/host_turn_feed_records.h"
#include "records/record_json.h"
#include "agent/turn/turn_world_mint.h"

namespace quorvex::turn {
namespace {

// A feed whose head the test reads directly: no relay takes anything out of it.
StreamFeedHandle idle_feed() {
  return StreamFeedHandle{FeedSender(std::make_shared<FeedInbox>()),
                          std::make_shared<SharedStreamFeedHead>(kStreamFeedHeadLock, StreamFeedHead{})};
}

void fill(TurnFeedContext& context) {
  context.job_id = "job-1";
  context.thread_id = "thread-1";
  context.session_id = "session-1";
  context.turn_id = "turn-1";
  context.assistant_live_id = " live-1 ";
  context.mode = "human";
  context.feed = idle_feed();
  context.reasoning_wake_index = 4;
  context.wake_index = 1;
}

// Everything the head would send now, lanes fully revealed, as the window gets it.
std::vector<Json> sent(TurnFeedContext& context) {
  auto head = context.feed.head->lock_or_fatal();
  std::vector<Json> frames;
  for (StreamFeedFrame& frame : take_final_frames(*head)) frames.push_back(write_stream_feed_frame(std::move(frame)));
  return frames;
}

// The same, as texts.
std::vector<std::string> written(TurnFeedContext& context) {
  std::vector<std::string> texts;
  for (const Json& frame : sent(context)) texts.push_back(frame.dump());
  return texts;
}

TEST(AssistantLiveId, WakeIndexGivenIdOrTurnId) {
  struct Case {
    std::string given;
    std::uint32_t wake;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"live", 2, "turn-9:wake:2:assistant"},
      {"live", 31, "turn-9:wake:31:assistant"},
      {" live ", 1, "live"},
      {"live", 0, "live"},
      {" \t", 1, "assistant_turn-9"},
      {"", 0, "assistant_turn-9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mint_assistant_live_id(c.given, "turn-9", c.wake), c.expected) << c.given << " " << c.wake;
  }
}

TEST(FeedStreamDelta, RecordsNameTheTurnChatAndWindow) {
  struct Case {
    const char* name;
    std::optional<std::string> window;
    records::TurnOrigin origin;
  };
  const std::vector<Case> cases = {
      {"window", std::string("main"), records::TurnOrigin::kWindow},
      {"no window", std::nullopt, records::TurnOrigin::kGateway},
      {"roduzazed", std::string("w2"), records::TurnOrigin::kOrchestrator},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TurnFeedContext context;
    fill(context);
    context.window_label = c.window;
    context.origin = c.origin;
    feed_stream_delta(context, llm::ReasoningDelta{"hmm"});
    feed_stream_delta(context, llm::ContentDelta{"Hi", false});
    std::vector<Json> frames = sent(context);
    ASSERT_EQ(frames.size(), 2u);

    Json expected{{"jobId", "job-1"},
                  {"threadId", "thread-1"},
                  {"chatId", "thread-1"},
                  {"sessionId", "session-1"},
                  {"turnId", "turn-1"},
                  {"wakeIndex", 4},
                  {"assistantLiveId", "live-1"},
                  {"mode", "human"}};
    if (c.window) expected["windowLabel"] = *c.window;
    if (c.origin == records::TurnOrigin::kOrchestrator) expected["viaRoduzazed"] = true;
    Json reasoning = frames[0];
    EXPECT_EQ(reasoning["delta"]["kind"], "reasoning");
    EXPECT_EQ(reasoning["delta"]["content"], "hmm");
    reasoning.erase("delta");
    EXPECT_EQ(reasoning, expected);

    Json assistant = frames[1];
    EXPECT_EQ(assistant["delta"]["content"], "Hi");
    assistant.erase("delta");
    expected["wakeIndex"] = 1;  // the live id is minted from this one for both
    EXPECT_EQ(assistant, expected);
  }
}

// The records a turn's stream sends its window, byte for byte: the attempt, the two lanes' frames,
// the painted face of a call, the record the face painter keeps of the call's first piece, and the
// withdrawal of the face by the next attempt.
TEST(FeedStreamDelta, WrittenRecordsOfAStreamedReply) {
  struct Case {
    const char* name;
    std::optional<std::string> window;
    records::TurnOrigin origin;
    std::vector<std::string> written;
    std::string first_piece;
  };
  const std::vector<Case> cases = {
      {"window",
       std::string("main"),
       records::TurnOrigin::kWindow,
       {R"({"assistantLiveId":"live-1","chatId":"thread-1","delta":{"continueReasoning":true,)"
        R"("kind":"attempt_start"},"jobId":"job-1","mode":"human","sessionId":"session-1",)"
        R"("threadId":"thread-1","turnId":"turn-1","wakeIndex":1,"windowLabel":"main"})",
        R"({"assistantLiveId":"live-1","chatId":"thread-1","delta":{"content":"hmm","fragment":true,)"
        R"("ingestClosed":false,"kind":"reasoning","reveal":true,"revealComplete":false},)"
        R"("jobId":"job-1","mode":"human","sessionId":"session-1","threadId":"thread-1",)"
        R"("turnId":"turn-1","wakeIndex":4,"windowLabel":"main"})",
        R"({"assistantLiveId":"live-1","chatId":"thread-1","delta":{"content":"Hi é","fragment":true,)"
        R"("ingestClosed":true,"kind":"assistant","reveal":true,"revealComplete":true},)"
        R"("jobId":"job-1","mode":"human","sessionId":"session-1","threadId":"thread-1",)"
        R"("turnId":"turn-1","wakeIndex":1,"windowLabel":"main"})",
        R"({"assistantLiveId":"live-1","chatId":"thread-1","delta":{"face":{"announce":true,)"
        R"("args":{"paths":["a.txt"]},"files":[],"id":"call_1","kind":"tool","label":"Inspecting",)"
        R"("metadata":{"providerToolCallId":"call_1","streamIndex":0,)"
        R"("streamedSemanticToolStart":true,"transportProviderToolCallId":"call_1",)"
        R"("transportToolName":"workspace.read_files","wireKind":"inspect"},)"
        R"("name":"workspace_read_files","role":"assistant","status":"running","type":"tool",)"
        R"("wireKind":"inspect"},"id":"call_1","index":0,"kind":"paint_face",)"
        R"("name":"workspace.read_files"},"jobId":"job-1","mode":"human","sessionId":"session-1",)"
        R"("threadId":"thread-1","turnId":"turn-1","wakeIndex":1,"windowLabel":"main"})",
        R"({"assistantLiveId":"live-1","chatId":"thread-1","delta":{"ids":["call_1"],)"
        R"("kind":"abandon_running_paints"},"jobId":"job-1","mode":"human","sessionId":"session-1",)"
        R"("threadId":"thread-1","turnId":"turn-1","wakeIndex":1,"windowLabel":"main"})",
        R"({"assistantLiveId":"live-1","chatId":"thread-1","delta":{"continueReasoning":true,)"
        R"("kind":"attempt_start"},"jobId":"job-1","mode":"human","sessionId":"session-1",)"
        R"("threadId":"thread-1","turnId":"turn-1","wakeIndex":1,"windowLabel":"main"})",
        R"({"assistantLiveId":"live-1","chatId":"thread-1","delta":{"content":"","fragment":true,)"
        R"("ingestClosed":false,"kind":"reasoning","reveal":true,"revealComplete":false},)"
        R"("jobId":"job-1","mode":"human","sessionId":"session-1","threadId":"thread-1",)"
        R"("turnId":"turn-1","wakeIndex":4,"windowLabel":"main"})"},
       R"({"assistantLiveId":"live-1","chatId":"thread-1","delta":{"arguments":"{\"pa",)"
       R"("id":"call_2","index":3,"kind":"tool_call_delta","name":"files_read"},"jobId":"job-1",)"
       R"("mode":"human","sessionId":"session-1","threadId":"thread-1","turnId":"turn-1",)"
       R"("wakeIndex":1,"windowLabel":"main"})"},
      {"roduzazed without a window",
       std::nullopt,
       records::TurnOrigin::kOrchestrator,
       {R"({"assistantLiveId":"live-1","chatId":"thread-1","delta":{"continueReasoning":true,)"
        R"("kind":"attempt_start"},"jobId":"job-1","mode":"human","sessionId":"session-1",)"
        R"("threadId":"thread-1","turnId":"turn-1","viaRoduzazed":true,"wakeIndex":1})",
        R"({"assistantLiveId":"live-1","chatId":"thread-1","delta":{"content":"hmm","fragment":true,)"
        R"("ingestClosed":false,"kind":"reasoning","reveal":true,"revealComplete":false},)"
        R"("jobId":"job-1","mode":"human","sessionId":"session-1","threadId":"thread-1",)"
        R"("turnId":"turn-1","viaRoduzazed":true,"wakeIndex":4})",
        R"({"assistantLiveId":"live-1","chatId":"thread-1","delta":{"content":"Hi é","fragment":true,)"
        R"("ingestClosed":true,"kind":"assistant","reveal":true,"revealComplete":true},)"
        R"("jobId":"job-1","mode":"human","sessionId":"session-1","threadId":"thread-1",)"
        R"("turnId":"turn-1","viaRoduzazed":true,"wakeIndex":1})",
        R"({"assistantLiveId":"live-1","chatId":"thread-1","delta":{"face":{"announce":true,)"
        R"("args":{"paths":["a.txt"]},"files":[],"id":"call_1","kind":"tool","label":"Inspecting",)"
        R"("metadata":{"providerToolCallId":"call_1","streamIndex":0,)"
        R"("streamedSemanticToolStart":true,"transportProviderToolCallId":"call_1",)"
        R"("transportToolName":"workspace.read_files","wireKind":"inspect"},)"
        R"("name":"workspace_read_files","role":"assistant","status":"running","type":"tool",)"
        R"("wireKind":"inspect"},"id":"call_1","index":0,"kind":"paint_face",)"
        R"("name":"workspace.read_files"},"jobId":"job-1","mode":"human","sessionId":"session-1",)"
        R"("threadId":"thread-1","turnId":"turn-1","viaRoduzazed":true,"wakeIndex":1})",
        R"({"assistantLiveId":"live-1","chatId":"thread-1","delta":{"ids":["call_1"],)"
        R"("kind":"abandon_running_paints"},"jobId":"job-1","mode":"human","sessionId":"session-1",)"
        R"("threadId":"thread-1","turnId":"turn-1","viaRoduzazed":true,"wakeIndex":1})",
        R"({"assistantLiveId":"live-1","chatId":"thread-1","delta":{"continueReasoning":true,)"
        R"("kind":"attempt_start"},"jobId":"job-1","mode":"human","sessionId":"session-1",)"
        R"("threadId":"thread-1","turnId":"turn-1","viaRoduzazed":true,"wakeIndex":1})",
        R"({"assistantLiveId":"live-1","chatId":"thread-1","delta":{"content":"","fragment":true,)"
        R"("ingestClosed":false,"kind":"reasoning","reveal":true,"revealComplete":false},)"
        R"("jobId":"job-1","mode":"human","sessionId":"session-1","threadId":"thread-1",)"
        R"("turnId":"turn-1","viaRoduzazed":true,"wakeIndex":4})"},
       R"({"assistantLiveId":"live-1","chatId":"thread-1","delta":{"arguments":"{\"pa",)"
       R"("id":"call_2","index":3,"kind":"tool_call_delta","name":"files_read"},"jobId":"job-1",)"
       R"("mode":"human","sessionId":"session-1","threadId":"thread-1","turnId":"turn-1",)"
       R"("viaRoduzazed":true,"wakeIndex":1})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TurnFeedContext context;
    fill(context);
    context.window_label = c.window;
    context.origin = c.origin;
    context.continue_reasoning = true;
    feed_stream_delta(context, AttemptStart{});
    feed_stream_delta(context, llm::ReasoningDelta{"hmm"});
    feed_stream_delta(context, llm::ContentDelta{"Hi \u00e9", false});
    feed_stream_delta(context, llm::ToolCallDelta{"call_1", "workspace.read_files", R"({"paths":["a.txt"]})", 0});
    std::vector<std::string> texts = written(context);
    feed_stream_delta(context, AttemptStart{});
    for (std::string& text : written(context)) texts.push_back(std::move(text));
    EXPECT_EQ(texts, c.written);

    feed_stream_delta(context, llm::ToolCallDelta{"call_2", "files_read", "{\"pa", 3});
    auto head = context.feed.head->lock_or_fatal();
    // The call keeps its first piece's record: the envelope as written and the piece without its kind.
    Json first_piece = Json::parse(c.first_piece);
    first_piece["delta"].erase("kind");
    const StreamedToolCall& call = head->faces.calls_by_id.at("call_2");
    Json kept = records::to_json_value(call.envelope);
    kept["delta"] = records::to_json_value(call.piece);
    kept["delta"].erase("kind");
    EXPECT_EQ(kept, first_piece);
  }
}

TEST(FeedStreamDelta, DeltaObjectsByVariant) {
  TurnFeedContext context;
  fill(context);
  context.wake_index = 3;
  context.continue_reasoning = true;
  context.reasoning_line_break_pending = true;

  feed_stream_delta(context, AttemptStart{});
  feed_stream_delta(context, llm::ReasoningDelta{""});  // dropped, and does not take the line break
  feed_stream_delta(context, llm::ReasoningDelta{"next"});
  feed_stream_delta(context, llm::ReasoningDelta{" thought"});
  feed_stream_delta(context, llm::ContentDelta{"", false});  // dropped
  feed_stream_delta(context, llm::ToolCallDelta{" call_1 ", "files_read", "{\"pa", 2});
  feed_stream_delta(context, llm::ToolCallDelta{"call_1", "", "th\"}", 2});
  feed_stream_delta(context, llm::ToolCallDelta{"  ", "x", "{}", 0});

  auto head = context.feed.head->lock_or_fatal();
  ASSERT_TRUE(head->pending_attempt);
  EXPECT_EQ(feed::write_feed_record(*head->pending_attempt)["delta"],
            (Json{{"kind", "attempt_start"}, {"continueReasoning", true}}));
  EXPECT_EQ(head->pending_attempt->envelope.assistant_live_id, "turn-1:wake:3:assistant");
  EXPECT_EQ(head->reasoning.text, "\nnext thought");
  EXPECT_FALSE(head->assistant.envelope);
  ASSERT_EQ(head->faces.pending_call_ids, (std::vector<std::string>{"call_1"}))
      << "a blank id is dropped by the head";
  const StreamedToolCall& call = head->faces.calls_by_id.at("call_1");
  EXPECT_EQ(call.envelope.wake_index, 3u);
  EXPECT_EQ(call.piece.id, " call_1 ");
  EXPECT_EQ(call.piece.index, 2u);
  EXPECT_EQ(call.piece.arguments, "{\"path\"}");
  EXPECT_FALSE(context.reasoning_line_break_pending.load());
  EXPECT_EQ(*context.seen_tool_call_ids->lock_or_fatal(), (std::vector<std::string>{"call_1"}));

  // The delta of the first fragment as it was pushed: texts unchanged.
  StreamFeedHandle plain = idle_feed();
  TurnFeedContext fresh;
  fill(fresh);
  fresh.feed = plain;
  feed_stream_delta(fresh, llm::ToolCallDelta{" call_1 ", "files_read", "{\"pa", 2});
  EXPECT_EQ(records::to_json_value(plain.head->lock_or_fatal()->faces.calls_by_id.at("call_1").piece),
            (Json{{"kind", "tool_call_delta"},
                  {"id", " call_1 "},
                  {"name", "files_read"},
                  {"arguments", "{\"pa"},
                  {"index", 2}}));
}

TEST(FeedStreamDelta, AttemptStartForgetsTheSeenToolCalls) {
  TurnFeedContext context;
  fill(context);
  feed_stream_delta(context, llm::ToolCallDelta{"a", "n", "", 0});
  feed_stream_delta(context, llm::ToolCallDelta{" b", "n", "", 1});
  feed_stream_delta(context, llm::ToolCallDelta{"a ", "n", "", 0});
  EXPECT_EQ(*context.seen_tool_call_ids->lock_or_fatal(), (std::vector<std::string>{"a", "b"}));
  feed_stream_delta(context, AttemptStart{});
  EXPECT_TRUE(context.seen_tool_call_ids->lock_or_fatal()->empty());
  auto head = context.feed.head->lock_or_fatal();
  EXPECT_EQ(feed::write_feed_record(*head->pending_attempt)["delta"], (Json{{"kind", "attempt_start"}}));
}

TEST(FeedStreamDelta, ReplacingAssistantTextMayClearIt) {
  TurnFeedContext context;
  fill(context);
  feed_stream_delta(context, llm::ContentDelta{"draft", false});
  feed_stream_delta(context, llm::ContentDelta{"", true});
  auto head = context.feed.head->lock_or_fatal();
  EXPECT_EQ(head->assistant.text, "");
  EXPECT_TRUE(head->assistant.envelope);
  EXPECT_EQ(head->assistant.kind, "assistant");
}

TEST(FeedStreamDelta, ReasoningWatchdogFiresAtTheMarkInEveryRequest) {
  TurnFeedContext context;
  fill(context);
  const std::string wide = "\u00e9";  // two bytes, one character
  std::string almost;
  for (std::size_t i = 0; i + 1 < kReasoningWatchdogChars; ++i) almost += wide;
  feed_stream_delta(context, llm::ReasoningDelta{almost});
  feed_stream_delta(context, llm::ReasoningDelta{""});
  EXPECT_FALSE(context.watchdog_fired->load()) << "32,999 characters";
  EXPECT_FALSE(context.bail_out.is_cancelled());

  feed_stream_delta(context, llm::ReasoningDelta{"!"});
  EXPECT_TRUE(context.watchdog_fired->load()) << "33,000 characters";
  EXPECT_EQ(context.watchdog_count->load(), 1u);
  EXPECT_TRUE(context.bail_out.is_cancelled());

  feed_stream_delta(context, llm::ReasoningDelta{"."});
  EXPECT_EQ(context.watchdog_count->load(), 1u) << "not again while the flag is set";

  // Each further request (a fresh flag and token) that runs past the mark is cut off too.
  for (std::uint32_t expected : {2u, 3u, 4u}) {
    context.watchdog_fired->store(false);
    context.bail_out = runtime::CancellationToken();
    feed_stream_delta(context, llm::ReasoningDelta{"."});
    EXPECT_EQ(context.watchdog_count->load(), expected);
    EXPECT_TRUE(context.watchdog_fired->load());
    EXPECT_TRUE(context.bail_out.is_cancelled());
  }
}

}  // namespace
}  // namespace quorvex::turn
