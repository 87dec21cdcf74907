#include "agent/turn/faces/face_paint_state.h"

#include <gtest/gtest.h>

#include "records/record_json.h"

namespace quorvex::turn {
namespace {

// A stream feed head in miniature: pieces are merged into one call per id as the head does.
class FacePainter : public ::testing::Test {
 protected:
  void piece(const std::string& id, std::string_view name, std::string arguments, std::uint32_t index = 0) {
    auto [it, fresh] = state.calls_by_id.try_emplace(id);
    if (fresh) {
      state.pending_call_ids.push_back(id);
      feed::FeedEnvelope envelope;
      envelope.session_id = "s";
      envelope.turn_id = "t";
      envelope.wake_index = 1;
      it->second = StreamedToolCall{id, std::move(envelope), call_piece(id, std::string(name), "", index)};
    }
    merge_call_piece(it->second.piece, call_piece(id, "", std::move(arguments), it->second.piece.index));
    note_tool_call_change(state, id);
  }

  static feed::ToolCallPieceDelta call_piece(std::string id, std::string name, std::string arguments,
                                             std::uint32_t index) {
    return feed::ToolCallPieceDelta{"tool_call_delta", std::move(id), std::move(name), std::move(arguments), index};
  }

  std::vector<Json> faces() {
    std::vector<Json> out;
    for (const PaintedFaceRecord& painted : paint_pending_tool_faces(state)) {
      Json record = records::to_json_value(painted.envelope);
      record["delta"] = records::to_json_value(painted.delta);
      EXPECT_EQ(record["delta"]["kind"], "paint_face");
      EXPECT_FALSE(record["delta"].contains("arguments"));
      EXPECT_EQ(record["sessionId"], "s");
      EXPECT_EQ(record["delta"]["face"]["id"], painted.face_id);
      EXPECT_EQ(record["delta"]["face"]["name"], painted.tool_name);
      out.push_back(record["delta"]["face"]);
    }
    EXPECT_FALSE(state.tool_call_changes);
    return out;
  }

  FacePaintState state;
};

TEST(MergeCallPiece, ALaterPieceExtendsTheCallItBelongsTo) {
  struct Case {
    const char* what;
    feed::ToolCallPieceDelta later;
    const char* name;
    const char* arguments;
    std::uint32_t index;
  };
  const Case cases[] = {
      {"arguments appended, blank name kept, index replaced",
       {"tool_call_delta", " c1", "  ", R"(ths":[)", 3}, "files_read", R"({"paths":[)", 3},
      {"a later name replaces, trimmed", {"tool_call_delta", "c1", " snippets ", "", 0}, "snippets", R"({"pa)", 0},
      {"an empty piece changes nothing but the index", {"tool_call_delta", "", "", "", 2}, "files_read", R"({"pa)", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    feed::ToolCallPieceDelta held{"tool_call_delta", "c1", "files_read", R"({"pa)", 1};
    merge_call_piece(held, c.later);
    EXPECT_EQ(held.id, "c1") << "the first piece's id stays";
    EXPECT_EQ(held.name, c.name);
    EXPECT_EQ(held.arguments, c.arguments);
    EXPECT_EQ(held.index, c.index);
  }
}

TEST_F(FacePainter, StreamedReadIsRepaintedOnlyWhenItsFilesChange) {
  piece("c1", "workspace.read_files", R"({"pa)");
  auto painted = faces();
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0]["name"], "workspace_read_files");
  EXPECT_EQ(painted[0]["args"], Json::object());
  EXPECT_EQ(painted[0]["metadata"]["transportToolName"], "workspace.read_files");
  EXPECT_EQ(painted[0]["metadata"]["streamIndex"], 0);

  piece("c1", "workspace.read_files", R"(ths":["a.rs"]})");
  painted = faces();
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0]["args"], Json::parse(R"({"paths":["a.rs"]})"));

  EXPECT_TRUE(faces().empty());
}

TEST_F(FacePainter, CutOffEditPaintsThePathOfItsFirstCompleteEdit) {
  piece("c1", "files_make_edits",
        R"({"edits":[{"path":"src/a.rs","old_text":"x","new_text":"y"},{"path":"src/b)");
  const auto painted = faces();
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0]["files"][0]["path"], "src/a.rs");
  EXPECT_EQ(
      painted[0]["observation"]["mutationFlight"]["streamedBytes"],
      std::string(R"({"edits":[{"path":"src/a.rs","old_text":"x","new_text":"y"},{"path":"src/b)").size());
}

TEST_F(FacePainter, LabelChangesRepaintButTerminalCommandsDoNot) {
  piece("r1", "research_web", R"({"queries":["one")");
  piece("t1", "terminal_run", R"({"command":"npm)");
  auto painted = faces();
  ASSERT_EQ(painted.size(), 2u);
  EXPECT_EQ(painted[0]["label"], "Web search");
  EXPECT_EQ(painted[1]["id"], "t1");

  piece("t1", "terminal_run", R"( install")");
  EXPECT_TRUE(faces().empty());

  piece("r1", "research_web", R"(,"two"]})");
  painted = faces();
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0]["label"], "Web search · 2");
}

TEST_F(FacePainter, WrapperCallsOpenIntoTheCallsTheyCarry) {
  piece(
      "w1", "swissarmyknife",
      R"({"actions":[{"action":"workspace_read_files","paths":["a"]},{"tool":"workspace.query","query":"q"}]})");
  auto painted = faces();
  ASSERT_EQ(painted.size(), 2u);
  EXPECT_EQ(painted[0]["id"], "w1:p1");
  EXPECT_EQ(painted[0]["name"], "workspace_read_files");
  EXPECT_EQ(painted[0]["args"], Json::parse(R"({"paths":["a"]})"));
  EXPECT_EQ(painted[1]["id"], "w1:p2");
  EXPECT_EQ(painted[1]["name"], "workspace_query");
  for (const Json& face : painted) {
    EXPECT_EQ(face["metadata"]["transportToolName"], "swissarmyknife");
    EXPECT_EQ(face["metadata"]["streamedSemanticToolStart"], true);
  }

  piece("w2", "SwissArmyKnife",
        R"({"workspace_read_files":{"paths":["b"]},"workspace_query":{"query":"q"}})");
  piece("w3", "swissarmyknife", R"({"action":"workspace_query","query":"z"})");
  painted = faces();
  ASSERT_EQ(painted.size(), 3u);
  EXPECT_EQ(painted[0]["id"], "w2");
  EXPECT_EQ(painted[0]["name"], "workspace_query");
  EXPECT_EQ(painted[1]["id"], "w2");
  EXPECT_EQ(painted[1]["name"], "workspace_read_files");
  EXPECT_EQ(painted[2]["id"], "w3");
  EXPECT_EQ(painted[2]["args"], Json::parse(R"({"query":"z"})"));
}

TEST_F(FacePainter, WrapperElementsResolveByKeyOrAreSkipped) {
  piece("w1", "swissarmyknife",
        R"({"payloads":[{"name":"nope","paths":["x"]},{"workspace.query":{"query":"q"}},
                                                 "text",{"action":"  "},{"workspace_read_files":3}]})");
  const auto painted = faces();
  ASSERT_EQ(painted.size(), 2u);
  EXPECT_EQ(painted[0]["id"], "w1:p1");
  EXPECT_EQ(painted[0]["args"], Json::parse(R"({"query":"q"})"));
  EXPECT_EQ(painted[1]["id"], "w1:p2");
  EXPECT_EQ(painted[1]["name"], "workspace_read_files");
  EXPECT_EQ(painted[1]["args"], Json::object());
}

TEST_F(FacePainter, UnresolvedNamesPaintOneRejectFaceWithoutArguments) {
  piece("w1", "swissarmyknife", R"({"action":"nothing","paths":["a"]})");
  piece("u1", "mystery_tool", R"({"paths":["a"]})");
  const auto painted = faces();
  ASSERT_EQ(painted.size(), 2u);
  EXPECT_EQ(painted[0]["name"], "swissarmyknife");
  EXPECT_EQ(painted[1]["name"], "mystery_tool");
  for (const Json& face : painted) {
    EXPECT_EQ(face["wireKind"], "reject");
    EXPECT_EQ(face["label"], "Working");
    EXPECT_EQ(face["args"], Json::object());
    EXPECT_FALSE(face.contains("observation"));
  }
}

TEST_F(FacePainter, CallsWithoutAnIdOrARecordPaintNothing) {
  state.pending_call_ids = {"b", "missing"};
  state.calls_by_id["b"] =
      StreamedToolCall{"", feed::FeedEnvelope{}, feed::ToolCallPieceDelta{"tool_call_delta", "  ", "workspace_query", "", 0}};
  note_tool_call_change(state, "b");
  note_tool_call_change(state, "missing");
  EXPECT_TRUE(faces().empty());
  EXPECT_TRUE(state.signatures_by_face_id.empty());
}

TEST_F(FacePainter, OnlyCallsThatGainedPiecesArePaintedAgain) {
  piece("c1", "workspace.read_files", R"({"paths":["a.rs")");
  piece("c2", "workspace.read_files", R"({"paths":["b.rs"]})", 1);
  ASSERT_EQ(faces().size(), 2u);

  piece("c2", "workspace.read_files", "");  // a piece that changes nothing the window sees
  EXPECT_TRUE(faces().empty());

  // The first call's arguments grow behind the painter's back: without a piece it is not painted.
  state.calls_by_id.at("c1").piece.arguments += R"(,"z.rs"]})";
  EXPECT_TRUE(faces().empty());
  piece("c1", "workspace.read_files", "");
  const auto painted = faces();
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0]["args"], Json::parse(R"({"paths":["a.rs","z.rs"]})"));
}

}  // namespace
}  // namespace quorvex::turn
