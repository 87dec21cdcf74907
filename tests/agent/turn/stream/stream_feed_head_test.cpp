#include "agent/turn/stream/stream_feed_head.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "agent/feed/host_turn_feed_records.h"
#include "records/record_json.h"
#include "agent/turn/stream/reveal_pacing.h"
#include "agent/turn/stream/tool_call_faces.h"

namespace quorvex::turn {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

feed::FeedEnvelope head_envelope(std::uint32_t wake_index = 0) {
  feed::FeedEnvelope envelope;
  envelope.turn_id = "t1";
  envelope.wake_index = wake_index;
  return envelope;
}

feed::FeedRecord record(feed::FeedDelta delta) { return feed::FeedRecord{head_envelope(), std::move(delta)}; }

// A record of a kind the head does not read.
feed::FeedRecord pass_through_record(const Json& delta) { return record(feed::PassThroughDelta{delta.dump()}); }

feed::FeedRecord head_text(const std::string& kind, const std::string& content) {
  return record(feed::TextDelta{kind, content, true});
}

feed::FeedRecord call_piece(const std::string& id, const std::string& name, const std::string& arguments,
                            std::uint32_t index = 0) {
  return record(feed::ToolCallPieceDelta{"tool_call_delta", id, name, arguments, index});
}

// The frames as the window gets them.
std::vector<Json> written(std::vector<StreamFeedFrame> frames) {
  std::vector<Json> out;
  for (StreamFeedFrame& frame : frames) out.push_back(write_stream_feed_frame(std::move(frame)));
  return out;
}

std::vector<std::string> kinds(const std::vector<Json>& frames) {
  std::vector<std::string> out;
  for (const Json& frame : frames) {
    auto delta = frame.find("delta");
    const bool named = delta != frame.end() && delta->is_object() && delta->contains("kind");
    out.push_back(named ? delta->at("kind").get<std::string>() : "-");
  }
  return out;
}

TEST(RevealPacing, StepsFollowTheBacklogAndTheElapsedTime) {
  struct Case {
    std::size_t backlog;
    nanoseconds elapsed;
    double factor;
    std::size_t step;
  };
  const double fast_reasoning = kReasoningPaceFactor * kFastPaceFactor;
  const std::vector<Case> cases = {
      {1, milliseconds(10), 1.0, 1},  // floor(0.01 x 435.3) = 4, capped by the backlog
      {1, milliseconds(1), 1.0, 0},   // below 16 ms a zero step stays zero
      {1, nanoseconds(15'999'999), 0.001, 0},
      {1, milliseconds(16), 0.001, 1},                     // from 16 ms at least one character
      {2000, milliseconds(1000), 1.0, 1400},               // 64 or more: the full rate
      {32, milliseconds(1000), 1.0, 32},                   // 420 + 490 = 910, capped by the backlog
      {64, milliseconds(16), 1.0, 22},                     // floor(0.016 x 1400)
      {1000, milliseconds(16), kReasoningPaceFactor, 17},  // floor(0.016 x 1092)
      {1000, milliseconds(16), kFastPaceFactor, 49},       // floor(0.016 x 3080)
      {1000, milliseconds(16), fast_reasoning, 38},        // floor(0.016 x 2402.4)
      {5, nanoseconds(-5), 1.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.backlog << " chars, " << c.elapsed.count() << " ns, x" << c.factor);
    EXPECT_EQ(reveal_step(c.backlog, c.elapsed, c.factor), c.step);
  }
  EXPECT_DOUBLE_EQ(fast_reasoning, 0.78 * 2.2);
}

TEST(StreamFeedHead, PacingMovesBothLanesByTheirOwnRate) {
  StreamFeedHead head;
  ingest_feed_record(head, head_text("reasoning", std::string(200, 'r')));
  ingest_feed_record(head, head_text("assistant", std::string(200, 'a')));
  advance_reveal_paced(head, milliseconds(16));
  EXPECT_EQ(head.reasoning.revealed, 17u);
  EXPECT_EQ(head.assistant.revealed, 22u);
  advance_reveal_fast(head, milliseconds(16));
  EXPECT_EQ(head.reasoning.revealed, 17u + 38u);
  EXPECT_EQ(head.assistant.revealed, 22u + 49u);

  StreamFeedHead tail;
  ingest_feed_record(tail, head_text("assistant", "x"));
  advance_reveal_paced(tail, milliseconds(1));
  EXPECT_EQ(tail.assistant.revealed, 0u);
  advance_reveal_paced(tail, milliseconds(10));
  EXPECT_EQ(tail.assistant.revealed, 1u) << "the last character goes out";
}

TEST(StreamFeedHead, RecordsAreRoutedByKindAndTakenInOrder) {
  StreamFeedHead head;
  EXPECT_FALSE(feed_head_has_pending(head));
  ingest_feed_record(head, pass_through_record(Json{{"kind", "plan_note"}, {"n", 1}}));
  ingest_feed_record(head, head_text("assistant", "hello"));
  ingest_feed_record(head, head_text("reasoning", "think"));
  ingest_feed_record(head, pass_through_record(Json::object()));  // a delta without a kind: passed through
  ingest_feed_record(head, head_text("commentary", "aside"));  // text of another kind: passed through
  ingest_feed_record(head, pass_through_record(Json{{"kind", "plan_note"}, {"n", 2}}));
  EXPECT_TRUE(feed_head_has_pending(head));

  advance_reveal_paced(head, milliseconds(1000));
  std::vector<Json> frames = written(take_frames(head));
  EXPECT_EQ(kinds(frames),
            (std::vector<std::string>{"reasoning", "assistant", "plan_note", "-", "commentary", "plan_note"}));
  EXPECT_EQ(frames[0]["delta"]["content"], "think");
  EXPECT_EQ(frames[1]["delta"]["content"], "hello");
  EXPECT_EQ(frames[2]["delta"]["n"], 1);
  EXPECT_EQ(frames[4]["delta"], (Json{{"kind", "commentary"}, {"content", "aside"}, {"fragment", true}}));
  EXPECT_EQ(frames[5]["delta"]["n"], 2);
  EXPECT_EQ(frames[2]["turnId"], "t1") << "a passed record keeps its envelope";
  EXPECT_FALSE(feed_head_has_pending(head));
  EXPECT_TRUE(take_frames(head).empty());

  std::vector<Json> final_frames = written(take_final_frames(head));
  EXPECT_EQ(kinds(final_frames), (std::vector<std::string>{"reasoning", "assistant"}));
}

TEST(StreamFeedHead, ToolCallDeltasCloseTheTextAndKeepTheirFirstOrder) {
  StreamFeedHead head;
  ingest_feed_record(head, head_text("assistant", "calling"));
  const std::vector<std::string> ids = {" call_b ", "", "call_a", "call_b", "  "};  // blank ids: dropped
  for (const std::string& id : ids) ingest_feed_record(head, call_piece(id, "n", "{"));
  EXPECT_TRUE(head.assistant.ingest_closed);
  EXPECT_EQ(head.faces.pending_call_ids, (std::vector<std::string>{"call_b", "call_a"}));
  EXPECT_EQ(head.faces.calls_by_id.size(), 2u);
  EXPECT_TRUE(head.faces.tool_call_changes);
  EXPECT_TRUE(feed_head_has_pending(head));
}

// The call's piece as its pieces merged it: its first piece with the later ones merged in.
Json merged_delta(const StreamedToolCall& call) {
  Json delta = records::to_json_value(call.piece);
  delta.erase("kind");
  return delta;
}

TEST(StreamFeedHead, PiecesOfACallAreMergedIntoItsRecord) {
  struct Case {
    const char* name;
    std::vector<feed::FeedRecord> pieces;  // records of call "c1", in order
    Json merged_delta;
  };
  const std::vector<Case> cases = {
      {"arguments appended, blank name kept, index replaced",
       {call_piece("c1", "files_read", "{\"pa", 0), call_piece(" c1", "  ", "ths\":[]}", 3)},
       {{"id", "c1"}, {"name", "files_read"}, {"arguments", "{\"paths\":[]}"}, {"index", 3}}},
      {"later name trimmed",
       {call_piece("c1", "", "", 0), call_piece("c1", " snippets ", "", 1)},
       {{"id", "c1"}, {"name", "snippets"}, {"arguments", ""}, {"index", 1}}},
      {"the first piece's padded id and name kept as they came",
       {call_piece(" c1", " files_read ", "{", 2), call_piece("c1", "", "}", 3)},
       {{"id", " c1"}, {"name", " files_read "}, {"arguments", "{}"}, {"index", 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamFeedHead head;
    for (const feed::FeedRecord& piece : c.pieces) ingest_feed_record(head, piece);
    EXPECT_EQ(head.faces.pending_call_ids, (std::vector<std::string>{"c1"}));
    EXPECT_EQ(merged_delta(head.faces.calls_by_id.at("c1")), c.merged_delta);
    EXPECT_EQ(records::to_json_value(head.faces.calls_by_id.at("c1").envelope), records::to_json_value(head_envelope()))
        << "the first piece's envelope is kept for the call's faces";
  }
}

// What the head holds of its calls and shows of them, for comparing two heads.
Json held_calls(StreamFeedHead& head) {
  Json calls = Json::object();
  for (const auto& [id, call] : head.faces.calls_by_id) {
    calls[id] = {{"piece", merged_delta(call)}, {"envelope", records::to_json_value(call.envelope)}};
  }
  std::vector<std::string> changed(head.faces.changed_call_ids.begin(), head.faces.changed_call_ids.end());
  std::sort(changed.begin(), changed.end());
  advance_reveal_paced(head, milliseconds(1000));
  return {{"calls", calls},
          {"pending", head.faces.pending_call_ids},
          {"changed", changed},
          {"changes", head.faces.tool_call_changes},
          {"closed", head.assistant.ingest_closed},
          {"arrival", feed_head_has_arrival_work(head)},
          {"frames", written(take_frames(head))}};
}

TEST(StreamFeedHead, ALaterPieceOfAHeldCallMergesAsItsWholeRecordWould) {
  // Pieces in order; an empty id starts a new attempt, whose calls are new again.
  using Piece = std::pair<std::string, std::string>;  // id, arguments
  const std::vector<std::vector<Piece>> sequences = {
      {{"c1", "{\"pa"}, {"c1", "ths\":"}, {"c1", "[]}"}},
      {{" c1 ", "{"}, {"c1", "\"q\":1"}, {"c1 ", "}"}},
      {{"c1", "{"}, {"c2", "{"}, {"c1", "}"}, {"c2", "}"}},
      {{"  ", "{"}, {"c1", "{"}, {"  ", "}"}, {"c1", "}"}},
      {{"c1", "{\"q\":"}, {"", ""}, {"c1", "{\"q\":2}"}, {"c1", ""}},
  };
  for (std::size_t index = 0; index < sequences.size(); ++index) {
    SCOPED_TRACE(index);
    StreamFeedHead whole;
    StreamFeedHead later;
    ingest_feed_record(whole, head_text("assistant", "calling"));
    ingest_feed_record(later, head_text("assistant", "calling"));
    std::uint32_t wake = 1;
    for (const auto& [id, arguments] : sequences[index]) {
      if (id.empty()) {
        ingest_feed_record(whole, record(feed::AttemptStartDelta{}));
        ingest_feed_record(later, record(feed::AttemptStartDelta{}));
        ++wake;
        continue;
      }
      const feed::ToolCallPieceDelta piece{"tool_call_delta", id, "workspace_query", arguments, 0};
      ingest_feed_record(whole, feed::FeedRecord{head_envelope(wake), piece});
      feed::ToolCallPieceDelta merged = piece;
      if (!ingest_later_call_piece(later, merged)) {
        EXPECT_EQ(merged.arguments, arguments) << "a piece the head does not take is left as it is";
        ingest_feed_record(later, feed::FeedRecord{head_envelope(wake), std::move(merged)});
      }
    }
    EXPECT_EQ(held_calls(later), held_calls(whole));
  }
}

TEST(StreamFeedHead, PaintedFacesFollowTheTextAndAreWithdrawnByTheNextAttempt) {
  StreamFeedHead head;
  ingest_feed_record(head, head_text("assistant", "Editing."));
  ingest_feed_record(head, call_piece("read_1", "workspace.read_files", R"({"paths":["a.txt"]})"));
  ingest_feed_record(
      head, call_piece("edit_1", "files_make_edits", R"({"edits":[{"path":"src/a.rs","old_text":"x")"));
  advance_reveal_paced(head, milliseconds(1000));
  std::vector<Json> frames = written(take_frames(head));
  EXPECT_EQ(kinds(frames), (std::vector<std::string>{"assistant", "paint_face", "paint_face"}));
  EXPECT_EQ(frames[0]["delta"]["ingestClosed"], true) << "tool calls close the text";
  EXPECT_EQ(frames[1]["delta"]["face"]["id"], "read_1");
  EXPECT_EQ(frames[2]["delta"]["face"]["id"], "edit_1");
  EXPECT_EQ(head.painted_face_ids, (std::vector<std::string>{"read_1", "edit_1"}));
  EXPECT_EQ(head.current_file_edit_call, "edit_1");
  EXPECT_TRUE(take_frames(head).empty()) << "unchanged faces are not sent again";

  // A face painted after the file edit's: the file edit is no longer the last face.
  ingest_feed_record(head, call_piece("read_2", "workspace.read_files", R"({"paths":["b.txt"]})"));
  frames = written(take_frames(head));
  ASSERT_EQ(kinds(frames), (std::vector<std::string>{"paint_face"}));
  EXPECT_EQ(head.current_file_edit_call, std::nullopt);
  EXPECT_EQ(head.painted_face_ids, (std::vector<std::string>{"read_1", "edit_1", "read_2"}));

  ingest_feed_record(head, record(feed::AttemptStartDelta{}));
  frames = written(take_frames(head));
  ASSERT_EQ(kinds(frames), (std::vector<std::string>{"abandon_running_paints", "attempt_start"}));
  EXPECT_EQ(frames[0]["delta"]["ids"], (Json{"read_1", "edit_1", "read_2"}));
}

TEST(StreamFeedHead, OnlyPiecesThatAnArrivalWouldSendAskForAWakeUp) {
  struct Step {
    const char* what;
    feed::FeedRecord record;
    bool arrival_work;
  };
  const std::vector<Step> steps = {
      {"text", head_text("assistant", "Checking."), true},
      {"a new call", call_piece("c1", "workspace_query", R"({"query":"a)"), true},
      {"a piece of the painted call", call_piece("c1", "", R"(bc)"), false},
      {"another piece of it", call_piece("c1", "", R"(de)"), false},
      {"a second call", call_piece("c2", "workspace_query", R"({"q)"), true},
      {"a piece of the second", call_piece("c2", "", R"(uery")"), false},
      {"a record of another kind", pass_through_record(Json{{"kind", "usage"}}), true},
      {"a new attempt", record(feed::AttemptStartDelta{}), true},
  };
  StreamFeedHead head;
  EXPECT_FALSE(feed_head_has_arrival_work(head));
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ingest_feed_record(head, step.record);
    EXPECT_EQ(feed_head_has_arrival_work(head), step.arrival_work);
    if (!feed_head_has_arrival_work(head)) {
      StreamFeedHead copy = head;
      EXPECT_TRUE(take_arrival_frames(copy).empty()) << "a piece left without a wake-up would have sent nothing";
      EXPECT_TRUE(feed_head_has_pending(copy)) << "the next tick repaints the face from it";
    }
    // What a wake-up would do: reveal what is there and send the arrival frames.
    advance_reveal_paced(head, milliseconds(1000));
    take_arrival_frames(head);
    EXPECT_FALSE(feed_head_has_arrival_work(head));
  }
}

TEST(StreamFeedHead, AttemptStartWithdrawsTheFailedAttempt) {
  struct Case {
    const char* name;
    bool continue_reasoning;
    std::vector<std::string> painted;
    std::optional<std::string> file_edit;
    std::optional<std::vector<std::string>> abandoned;  // none: no abandon record
  };
  const std::vector<Case> cases = {
      {"two faces", false, {"f1", "f2"}, std::nullopt, std::vector<std::string>{"f1", "f2"}},
      {"file edit joins", true, {"f1"}, "edit_1", std::vector<std::string>{"f1", "edit_1"}},
      {"file edit once", false, {"edit_1"}, "edit_1", std::vector<std::string>{"edit_1"}},
      {"blank file edit", false, {}, "  ", std::nullopt},
      {"nothing painted", true, {}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamFeedHead head;
    ingest_feed_record(head, head_text("reasoning", "earlier thought"));
    ingest_feed_record(head, head_text("assistant", "half an answer"));
    ingest_feed_record(head, call_piece("c1", "", ""));
    ingest_feed_record(head, pass_through_record(Json{{"kind", "plan_note"}}));
    head.painted_face_ids = c.painted;
    head.current_file_edit_call = c.file_edit;

    const feed::FeedRecord attempt{head_envelope(3), feed::AttemptStartDelta{"attempt_start", c.continue_reasoning}};
    ingest_feed_record(head, attempt);

    EXPECT_TRUE(head.painted_face_ids.empty());
    EXPECT_FALSE(head.current_file_edit_call);
    EXPECT_TRUE(head.faces.pending_call_ids.empty());
    EXPECT_FALSE(head.faces.tool_call_changes);
    EXPECT_EQ(head.assistant.text, "");
    EXPECT_FALSE(head.assistant.envelope);
    EXPECT_EQ(head.reasoning.text, c.continue_reasoning ? "earlier thought" : "");

    std::vector<Json> frames = written(take_frames(head));
    std::vector<std::string> expected_kinds;
    if (c.abandoned) expected_kinds.push_back("abandon_running_paints");
    expected_kinds.push_back("attempt_start");
    ASSERT_EQ(kinds(frames), expected_kinds) << "the pass-through record of the failed attempt is gone";
    if (c.abandoned) {
      Json expected = feed::write_feed_record(attempt);
      expected["delta"] = Json{{"kind", "abandon_running_paints"}, {"ids", *c.abandoned}};
      EXPECT_EQ(frames[0], expected);
    }
    EXPECT_EQ(frames.back(), feed::write_feed_record(attempt));
    EXPECT_EQ(feed_head_has_pending(head), c.continue_reasoning)
        << "only kept reasoning waits to be revealed";
  }
}

TEST(StreamFeedHead, ALaterAttemptReplacesThePendingOne) {
  StreamFeedHead head;
  head.painted_face_ids = {"f1"};
  ingest_feed_record(head, feed::FeedRecord{head_envelope(1), feed::AttemptStartDelta{}});
  ingest_feed_record(head, feed::FeedRecord{head_envelope(2), feed::AttemptStartDelta{}});
  std::vector<Json> frames = written(take_frames(head));
  EXPECT_EQ(kinds(frames), (std::vector<std::string>{"abandon_running_paints", "attempt_start"}));
  EXPECT_EQ(frames[1]["wakeIndex"], 2);
}

TEST(StreamFeedHead, ShownReasoningIsNotSentAgain) {
  StreamFeedHead head = new_stream_feed_head(std::string("seed "));
  EXPECT_FALSE(feed_head_has_pending(head));
  EXPECT_TRUE(take_final_frames(head).empty()) << "no envelope yet";
  ingest_feed_record(head, head_text("reasoning", "more"));
  std::vector<Json> frames = written(take_final_frames(head));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]["delta"]["content"], "more");
  EXPECT_EQ(frames[0]["delta"]["fragment"], true);

  EXPECT_EQ(new_stream_feed_head(std::string()).reasoning.envelope, std::nullopt);
  EXPECT_EQ(new_stream_feed_head(std::string()).reasoning.revealed, 0u);
}

// A side call's text record (the quality gate's) goes out with the context head of its identity.
TEST(StreamFeedHead, ASideCallTextGoesOutWithTheContextHeadOfItsIdentity) {
  feed::HostTurnFeedIdentity identity;
  identity.job_id = "job-1";
  identity.chat_id = "chat-1";
  identity.policy = records::orchestrated_window_turn_policy();
  identity.policy.coding_slot = " Coder ";
  identity.window_label = " main ";
  identity.session_id = "session-1";
  identity.turn_id = "turn-1";
  identity.wake_index = 2;
  StreamFeedHead head;
  ingest_feed_record(head, feed::build_feed_delta(identity, "Checking the gate."));
  std::vector<std::string> texts;
  for (const Json& frame : written(take_final_frames(head))) texts.push_back(frame.dump());
  const std::string expected =
      R"({"chatId":"chat-1","delta":{"content":"Checking the gate.","fragment":true,)"
      R"("ingestClosed":false,"kind":"assistant","reveal":true,"revealComplete":false},)"
      R"("jobId":"","mode":"roduzazed","roduzazedDriven":true,"roduzazedSlot":"coder",)"
      R"("sessionId":"session-1","threadId":"chat-1","turnId":"turn-1","wakeIndex":2,)"
      R"("windowLabel":"main"})";
  EXPECT_EQ(texts, (std::vector<std::string>{expected}));
}

}  // namespace
}  // namespace quorvex::turn
