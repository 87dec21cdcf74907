#include "agent/turn/stream/tool_call_faces.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/turn/stream/stream_feed_head.h"
#include "agent/turn/stream/turn_feed_context.h"

namespace quorvex::turn {
namespace {

// A turn's stream feeding a head that nothing drains but the test.
struct StreamedTurn {
  TurnFeedContext context;

  StreamedTurn(std::optional<std::string> window, records::TurnOrigin origin) {
    context.job_id = "job-1";
    context.thread_id = "thread-1";
    context.session_id = "session-1";
    context.turn_id = "turn-1";
    context.assistant_live_id = "live-1";
    context.mode = "human";
    context.window_label = std::move(window);
    context.origin = origin;
    context.wake_index = 2;
    context.feed = StreamFeedHandle{FeedSender(std::make_shared<FeedInbox>()),
                                    std::make_shared<SharedStreamFeedHead>(kStreamFeedHeadLock, StreamFeedHead{})};
  }

  void piece(std::string id, std::string name, std::string arguments, std::uint32_t index) {
    feed_stream_delta(context, llm::ToolCallDelta{std::move(id), std::move(name), std::move(arguments), index});
  }

  std::vector<std::string> frame_texts() {
    auto head = context.feed.head->lock_or_fatal();
    std::vector<std::string> texts;
    for (StreamFeedFrame& frame : take_frames(*head)) {
      texts.push_back(*to_json_text(write_stream_feed_frame(std::move(frame))));
    }
    return texts;
  }
};

struct Piece {
  const char* id;
  const char* name;
  const char* arguments;
  std::uint32_t index;
};

// The "paint_face" records a streamed call sends, byte for byte, as the turn's stream writes its pieces.
TEST(ToolCallFaces, PaintedRecordsOfStreamedCallsKeepTheirText) {
  struct Case {
    const char* what;
    std::optional<std::string> window;
    records::TurnOrigin origin;
    std::vector<Piece> pieces;
    std::vector<std::string> frames;
  };
  const std::vector<Case> cases = {
      {"a read under its dotted name, in two pieces",
       std::string("main"),
       records::TurnOrigin::kWindow,
       {{"call_1", "workspace.read_files", R"({"paths":["src/a)", 0}, {"call_1", "", R"(.rs"]})", 0}},
       {"{\"assistantLiveId\":\"turn-1:wake:2:assistant\",\"chatId\":\"thread-1\",\"delta\":{\"face\":{\"announce\":true,\"args\":{\"paths\":[\"src/a.rs\"]},\"files\":[],\"id\":\"call_1\",\"kind\":\"tool\",\"label\":\"Inspecting\",\"metadata\":{\"providerToolCallId\":\"call_1\",\"streamIndex\":0,\"streamedSemanticToolStart\":true,\"transportProviderToolCallId\":\"call_1\",\"transportToolName\":\"workspace.read_files\",\"wireKind\":\"inspect\"},\"name\":\"workspace_read_files\",\"role\":\"assistant\",\"status\":\"running\",\"type\":\"tool\",\"wireKind\":\"inspect\"},\"id\":\"call_1\",\"index\":0,\"kind\":\"paint_face\",\"name\":\"workspace.read_files\"},\"jobId\":\"job-1\",\"mode\":\"human\",\"sessionId\":\"session-1\",\"threadId\":\"thread-1\",\"turnId\":\"turn-1\",\"wakeIndex\":2,\"windowLabel\":\"main\"}"}},
      {"an edit whose id is padded, its index moved on by a later piece",
       std::nullopt,
       records::TurnOrigin::kOrchestrator,
       {{" edit_1 ", "files_make_edits", R"({"edits":[{"path":"src/b.rs","old_text":"x",)", 1},
        {" edit_1 ", "  ", R"("new_text":"yy"}]})", 3}},
       {"{\"assistantLiveId\":\"turn-1:wake:2:assistant\",\"chatId\":\"thread-1\",\"delta\":{\"face\":{\"announce\":true,\"args\":{\"edits\":[{\"new_textChars\":2,\"old_textChars\":1,\"path\":\"src/b.rs\"}]},\"files\":[{\"path\":\"src/b.rs\",\"stage\":\"applying\"}],\"id\":\"edit_1\",\"kind\":\"tool\",\"label\":\"Applying changes\",\"metadata\":{\"microMutation\":true,\"mutationFlightId\":\"edit_1\",\"plannedMutationFlow\":true,\"providerToolCallId\":\"edit_1\",\"streamIndex\":3,\"streamedToolStart\":true,\"transportProviderToolCallId\":\"edit_1\",\"uiInvocationId\":\"mutation-invocation-edit_1\",\"wireKind\":\"mutation\",\"workspaceRuntime\":true},\"name\":\"files_make_edits\",\"observation\":{\"mutationFlight\":{\"changeCount\":1,\"completedCount\":0,\"createCount\":0,\"editCount\":1,\"fileCount\":1,\"files\":[{\"path\":\"src/b.rs\",\"stage\":\"applying\"}],\"mutationFlightId\":\"edit_1\",\"nominatedPaths\":[\"src/b.rs\"],\"status\":\"running\",\"streamedBytes\":62,\"targetCount\":1,\"verb\":\"apply\"}},\"role\":\"assistant\",\"status\":\"running\",\"type\":\"tool\",\"wireKind\":\"mutation\"},\"id\":\" edit_1 \",\"index\":3,\"kind\":\"paint_face\",\"name\":\"files_make_edits\"},\"jobId\":\"job-1\",\"mode\":\"human\",\"sessionId\":\"session-1\",\"threadId\":\"thread-1\",\"turnId\":\"turn-1\",\"viaRoduzazed\":true,\"wakeIndex\":2}"}},
      {"a wrapper split into the calls it carries",
       std::string("main"),
       records::TurnOrigin::kGateway,
       {{"w1", "swissarmyknife",
         R"({"actions":[{"action":"terminal_run","command":"cargo test"},{"tool":"research.web","queries":["a","b"]}]})",
         0}},
       {"{\"assistantLiveId\":\"turn-1:wake:2:assistant\",\"chatId\":\"thread-1\",\"delta\":{\"face\":{\"announce\":true,\"args\":{\"command\":\"cargo test\"},\"files\":[],\"id\":\"w1:p1\",\"kind\":\"tool\",\"label\":\"Terminal\",\"metadata\":{\"providerToolCallId\":\"w1:p1\",\"streamIndex\":0,\"streamedSemanticToolStart\":true,\"transportProviderToolCallId\":\"w1:p1\",\"transportToolName\":\"swissarmyknife\",\"wireKind\":\"terminal\"},\"name\":\"terminal_run\",\"observation\":{\"command\":\"cargo test\",\"terminalIntent\":\"verify_project\",\"terminalStatus\":\"running\"},\"role\":\"assistant\",\"status\":\"running\",\"type\":\"tool\",\"wireKind\":\"terminal\"},\"id\":\"w1\",\"index\":0,\"kind\":\"paint_face\",\"name\":\"swissarmyknife\"},\"jobId\":\"job-1\",\"mode\":\"human\",\"sessionId\":\"session-1\",\"threadId\":\"thread-1\",\"turnId\":\"turn-1\",\"wakeIndex\":2,\"windowLabel\":\"main\"}",
        "{\"assistantLiveId\":\"turn-1:wake:2:assistant\",\"chatId\":\"thread-1\",\"delta\":{\"face\":{\"announce\":true,\"args\":{\"queries\":[\"a\",\"b\"]},\"files\":[],\"id\":\"w1:p2\",\"kind\":\"tool\",\"label\":\"Web search \xC2\xB7 2\",\"metadata\":{\"providerToolCallId\":\"w1:p2\",\"streamIndex\":0,\"streamedSemanticToolStart\":true,\"transportProviderToolCallId\":\"w1:p2\",\"transportToolName\":\"swissarmyknife\",\"wireKind\":\"research\"},\"name\":\"research_web\",\"observation\":{\"jobs\":[{\"id\":\"w1:p2:0\",\"query\":\"a\",\"question\":\"a\",\"status\":\"running\"},{\"id\":\"w1:p2:1\",\"query\":\"b\",\"question\":\"b\",\"status\":\"running\"}],\"kind\":\"research_web\",\"progress\":[{\"query\":\"a\",\"status\":\"running\"},{\"query\":\"b\",\"status\":\"running\"}],\"waitBudgetSeconds\":60,\"waitHint\":\"Waiting up to 60s\"},\"role\":\"assistant\",\"status\":\"running\",\"type\":\"tool\",\"wireKind\":\"research\"},\"id\":\"w1\",\"index\":0,\"kind\":\"paint_face\",\"name\":\"swissarmyknife\"},\"jobId\":\"job-1\",\"mode\":\"human\",\"sessionId\":\"session-1\",\"threadId\":\"thread-1\",\"turnId\":\"turn-1\",\"wakeIndex\":2,\"windowLabel\":\"main\"}"}},
      {"an unknown tool and an MCP call side by side",
       std::string("main"),
       records::TurnOrigin::kWindow,
       {{"u1", "mystery", R"({"x":1})", 0}, {"m1", "mcp_call", R"({"server":" git ","tool":"log"})", 1}},
       {"{\"assistantLiveId\":\"turn-1:wake:2:assistant\",\"chatId\":\"thread-1\",\"delta\":{\"face\":{\"announce\":true,\"args\":{},\"files\":[],\"id\":\"u1\",\"kind\":\"tool\",\"label\":\"Working\",\"metadata\":{\"providerToolCallId\":\"u1\",\"streamIndex\":0,\"streamedToolStart\":true,\"transportProviderToolCallId\":\"u1\",\"wireKind\":\"reject\"},\"name\":\"mystery\",\"role\":\"assistant\",\"status\":\"running\",\"type\":\"tool\",\"wireKind\":\"reject\"},\"id\":\"u1\",\"index\":0,\"kind\":\"paint_face\",\"name\":\"mystery\"},\"jobId\":\"job-1\",\"mode\":\"human\",\"sessionId\":\"session-1\",\"threadId\":\"thread-1\",\"turnId\":\"turn-1\",\"wakeIndex\":2,\"windowLabel\":\"main\"}",
        "{\"assistantLiveId\":\"turn-1:wake:2:assistant\",\"chatId\":\"thread-1\",\"delta\":{\"face\":{\"announce\":true,\"args\":{\"server\":\"git\",\"tool\":\"log\"},\"files\":[],\"id\":\"m1\",\"kind\":\"tool\",\"label\":\"MCP Call\",\"metadata\":{\"providerToolCallId\":\"m1\",\"streamIndex\":1,\"streamedToolStart\":true,\"transportProviderToolCallId\":\"m1\",\"wireKind\":\"mcp\"},\"name\":\"mcp_call\",\"observation\":{\"mcpMode\":\"call\",\"server\":\"git\",\"serverName\":\"\",\"tool\":\"log\"},\"role\":\"assistant\",\"status\":\"running\",\"type\":\"tool\",\"wireKind\":\"mcp\"},\"id\":\"m1\",\"index\":1,\"kind\":\"paint_face\",\"name\":\"mcp_call\"},\"jobId\":\"job-1\",\"mode\":\"human\",\"sessionId\":\"session-1\",\"threadId\":\"thread-1\",\"turnId\":\"turn-1\",\"wakeIndex\":2,\"windowLabel\":\"main\"}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StreamedTurn turn(c.window, c.origin);
    for (const Piece& piece : c.pieces) turn.piece(piece.id, piece.name, piece.arguments, piece.index);
    const std::vector<std::string> frames = turn.frame_texts();
    ASSERT_EQ(frames.size(), c.frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], c.frames[i]) << i;
  }
}

}  // namespace
}  // namespace quorvex::turn
