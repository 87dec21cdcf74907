#include "agent/turn/faces/face_paint_state.h"

#include <gtest/gtest.h>

namespace quorvex::turn {
namespace {

// A stream feed head in miniature: pieces are merged into one call per id as the head does.
class FacePainter : public ::testing::Test {
 protected:
  void piece(const std::string& id, std::string_view name, const Json& arguments, const Json& index = 0) {
    auto [it, fresh] = state.calls_by_id.try_emplace(id);
    if (fresh) {
      state.pending_call_ids.push_back(id);
      it->second = StreamedToolCall{
          id,
          Json{{"sessionId", "s"},
               {"turnId", "t"},
               {"wakeIndex", 1},
               {"delta", {{"kind", "tool_call_delta"}, {"id", id}, {"name", name}, {"index", index}}}},
          Json(name),
          std::nullopt,
          std::nullopt,
          index};
    }
    merge_call_piece(it->second.arguments, arguments);
    note_tool_call_change(state, id);
  }

  std::vector<Json> faces() {
    std::vector<Json> out;
    for (const PaintedFaceRecord& painted : paint_pending_tool_faces(state)) {
      const Json& record = painted.record;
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

TEST(MergeCallPiece, TextsAppendOtherValuesReplace) {
  struct Case {
    const char* stored;  // none when null
    const char* value;
    const char* expected;
  };
  const Case cases[] = {
      {R"("{\"pa")", R"("ths\":[")", R"("{\"paths\":[")"},
      {R"({"a":1})", R"("text")", R"("text")"},
      {R"("text")", R"({"b":2})", R"({"b":2})"},
      {nullptr, R"("first")", R"("first")"},
      {R"("x")", "null", "null"},
  };
  for (const Case& c : cases) {
    std::optional<Json> stored;
    if (c.stored != nullptr) stored = Json::parse(c.stored);
    merge_call_piece(stored, Json::parse(c.value));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, Json::parse(c.expected)) << (c.stored ? c.stored : "none") << " + " << c.value;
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
  state.calls_by_id["b"] = StreamedToolCall{
      "", Json{{"delta", {{"kind", "tool_call_delta"}, {"id", "  "}, {"name", "workspace_query"}}}},
      Json("workspace_query")};
  note_tool_call_change(state, "b");
  note_tool_call_change(state, "missing");
  EXPECT_TRUE(faces().empty());
  EXPECT_TRUE(state.signatures_by_face_id.empty());
}

TEST_F(FacePainter, ArgumentsGivenAsAnObjectAreUsedWhenNoTextCame) {
  state.pending_call_ids = {"o1"};
  state.calls_by_id["o1"] = StreamedToolCall{"o1",
                                              Json{{"sessionId", "s"},
                                                   {"delta",
                                                    {{"kind", "tool_call_delta"},
                                                     {"id", "o1"},
                                                     {"name", "workspace_read_files"},
                                                     {"args", {{"paths", {"k"}}}}}}},
                                              Json("workspace_read_files"),
                                              std::nullopt,
                                              Json{{"paths", {"k"}}}};
  note_tool_call_change(state, "o1");
  const auto painted = faces();
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0]["args"], Json::parse(R"({"paths":["k"]})"));
  EXPECT_FALSE(painted[0]["metadata"].contains("streamIndex"));
}

TEST_F(FacePainter, OnlyCallsThatGainedPiecesArePaintedAgain) {
  piece("c1", "workspace.read_files", R"({"paths":["a.rs"]})");
  piece("c2", "workspace.read_files", R"({"paths":["b.rs"]})", 1);
  ASSERT_EQ(faces().size(), 2u);

  piece("c2", "workspace.read_files", "");  // a piece that changes nothing the window sees
  EXPECT_TRUE(faces().empty());

  // The first call's record changes behind the painter's back: without a piece it is not painted.
  state.calls_by_id.at("c1").arguments = Json(R"({"paths":["z.rs"]})");
  EXPECT_TRUE(faces().empty());
  piece("c1", "workspace.read_files", "");
  const auto painted = faces();
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0]["args"], Json::parse(R"({"paths":["z.rs"]})"));
}

TEST(EmitPaintedFaceRecords, EachRecordGoesOutInOrderAsAFeedEvent) {
  std::vector<std::pair<std::optional<std::string>, Json>> sent;
  const feed::HostTurnEventEmitter emit = [&](const std::optional<std::string>& window,
                                              const std::string& event, const Json& payload) {
    EXPECT_EQ(event, feed::kHostTurnFeedEvent);
    sent.emplace_back(window, payload);
  };
  emit_painted_face_records(emit, {Json{{"windowLabel", "main"}, {"n", 1}}, Json{{"n", 2}}});
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].first, "main");
  EXPECT_EQ(sent[0].second["n"], 1);
  EXPECT_EQ(sent[1].first, std::nullopt);
  EXPECT_FALSE(sent[1].second.contains("llm"));
}

}  // namespace
}  // namespace quorvex::turn
