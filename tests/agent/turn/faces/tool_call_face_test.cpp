#include "agent/turn/faces/tool_call_face.h"

#include <gtest/gtest.h>

namespace quorvex::turn {
namespace {

Json paint(std::string_view name, const char* arguments, std::string_view transport = {}) {
  return paint_tool_call_face("call-1", transport.empty() ? name : transport, name, Json::parse(arguments),
                              std::nullopt, 0);
}

TEST(ToolCallFace, CreateCallWithoutPathsIsAWholeCreatingFace) {
  const Json face =
      paint_tool_call_face("call-1", "files_create_new", "files_create_new", Json::object(), Json(3), 17);
  EXPECT_EQ(face, Json::parse(R"({
    "id": "call-1", "type": "tool", "kind": "tool", "wireKind": "mutation", "role": "assistant",
    "name": "files_create_new", "status": "running", "args": {}, "label": "Creating", "files": [],
    "announce": true,
    "metadata": {
      "transportProviderToolCallId": "call-1", "providerToolCallId": "call-1", "wireKind": "mutation",
      "streamedToolStart": true, "streamIndex": 3, "microMutation": true, "workspaceRuntime": true,
      "plannedMutationFlow": false, "uiInvocationId": "mutation-invocation-call-1", "mutationFlightId": "call-1"
    },
    "observation": {"mutationFlight": {
      "mutationFlightId": "call-1", "status": "running", "targetCount": 1, "changeCount": 1, "completedCount": 0,
      "fileCount": 0, "files": [], "nominatedPaths": [], "streamedBytes": 17, "createCount": 1, "editCount": 0,
      "verb": "create"
    }}
  })"));
}

TEST(ToolCallFace, EditCallsCountTheirPaths) {
  const Json face = paint("files_make_edits",
                          R"({"edits":[{"path":"a.rs","old_text":"x","new_text":"yy"},{"path":"b.rs"}]})");
  EXPECT_EQ(face["label"], "Applying changes");
  EXPECT_EQ(face["metadata"]["plannedMutationFlow"], true);
  EXPECT_EQ(face["observation"]["mutationFlight"]["editCount"], 2);
  EXPECT_EQ(face["observation"]["mutationFlight"]["createCount"], 0);
  EXPECT_EQ(face["files"],
            Json::parse(R"([{"path":"a.rs","stage":"applying"},{"path":"b.rs","stage":"applying"}])"));
  EXPECT_EQ(face["args"]["edits"][0], Json::parse(R"({"path":"a.rs","old_textChars":1,"new_textChars":2})"));

  const Json insert = paint("files_prepend_or_append_to_exact_match_text", R"({"path":"c.rs"})");
  EXPECT_EQ(insert["label"], "Applying changes");
  EXPECT_EQ(insert["metadata"]["plannedMutationFlow"], false);
}

TEST(ToolCallFace, TransportNameDecidesWhichStartFlagIsSet) {
  const Json alias = paint("workspace_read_files", R"({"paths":["a"]})", "workspace.read_files");
  EXPECT_EQ(alias["metadata"]["transportToolName"], "workspace.read_files");
  EXPECT_EQ(alias["metadata"]["streamedSemanticToolStart"], true);
  EXPECT_FALSE(alias["metadata"].contains("streamedToolStart"));
  const Json same = paint("workspace_read_files", R"({"paths":["a"]})");
  EXPECT_EQ(same["metadata"]["streamedToolStart"], true);
  EXPECT_FALSE(same["metadata"].contains("transportToolName"));
  EXPECT_FALSE(same["metadata"].contains("streamedSemanticToolStart"));
  EXPECT_FALSE(same["metadata"].contains("streamIndex"));
  EXPECT_FALSE(same.contains("observation"));
  EXPECT_EQ(same["files"], Json::array());
}

TEST(ToolCallFace, KindsGiveTheirWireKindLabelAndObservation) {
  struct Case {
    std::string_view name;
    const char* wire_kind;
    const char* label;
    bool observed;
  };
  const Case cases[] = {
      {"workspace_read_files", "inspect", "Inspecting", false},
      {"terminal_run", "terminal", "Terminal", true},
      {"terminal_send", "terminal_control", "Terminal", false},
      {"terminal_stop", "terminal_control", "Terminal", false},
      {"workspace_query", "query", "Searching", false},
      {"research_web", "research", "Web search", true},
      {"research_codebase", "workspace_research", "Workspace research", true},
      {"glimmerod_analyze", "rerireda", "Glimmerod", true},
      {"user_explain_with_whiteboard", "whiteboard", "Whiteboard", false},
      {"user_ask_question", "ask", "Ask Question", false},
      {"mcp_call", "mcp", "MCP Call", true},
      {"user_snippets_search", "snippet", "Snippets", false},
      {"browser_view", "browser", "Agent Browser", false},
      {"skill_use", "skill", "Skill", false},
      {"no_such_tool", "reject", "Working", false},
  };
  for (const Case& c : cases) {
    const Json face = paint(c.name, R"({"question":"one"})");
    EXPECT_EQ(face["wireKind"], c.wire_kind) << c.name;
    EXPECT_EQ(face["metadata"]["wireKind"], c.wire_kind) << c.name;
    EXPECT_EQ(face["label"], c.label) << c.name;
    EXPECT_EQ(face.contains("observation"), c.observed) << c.name;
    EXPECT_EQ(face["name"], std::string(c.name));
  }
}

TEST(ToolCallFace, ResearchCallsListTheirDistinctQuestions) {
  const Json face = paint("research_web", R"({"question":" Why Rust ","queries":["why rust","How", 4],
                                              "codebase_understanding_queries":["how"," "]})");
  EXPECT_EQ(face["label"], "Web search · 2");
  EXPECT_EQ(face["observation"], Json::parse(R"({
    "kind": "research_web",
    "jobs": [{"id":"call-1:0","question":"Why Rust","query":"Why Rust","status":"running"},
             {"id":"call-1:1","question":"How","query":"How","status":"running"}],
    "progress": [{"query":"Why Rust","status":"running"},{"query":"How","status":"running"}],
    "waitBudgetSeconds": 60, "waitHint": "Waiting up to 60s"
  })"));

  const Json codebase = paint("research_codebase", R"({"query":"where"})");
  EXPECT_EQ(codebase["label"], "Workspace research");
  EXPECT_EQ(codebase["observation"]["waitBudgetSeconds"], 0);
  EXPECT_EQ(codebase["observation"]["waitHint"], "");

  const Json analysis = paint("glimmerod_analyze", R"({"queries":["a","b","c"]})");
  EXPECT_EQ(analysis["label"], "Glimmerod");
  EXPECT_EQ(analysis["observation"]["kind"], "glimmerod_analyze");
  EXPECT_EQ(analysis["observation"]["waitBudgetSeconds"], 240);
  EXPECT_EQ(analysis["observation"]["waitHint"], "Waiting up to 4:00");
  EXPECT_EQ(analysis["observation"]["jobs"].size(), 3u);
}

TEST(ToolCallFace, McpModeAndTerminalCommand) {
  struct Case {
    const char* arguments;
    const char* mode;
  };
  const Case cases[] = {
      {R"({"server":"git"})", "discover"},
      {R"({"server":"git","tool":"DISCOVER"})", "discover"},
      {R"({"server":"git","tool":" "})", "discover"},
      {R"({"server":"git","tool":"log"})", "call"},
  };
  for (const Case& c : cases) {
    const Json observation = paint("mcp_call", c.arguments)["observation"];
    EXPECT_EQ(observation["mcpMode"], c.mode) << c.arguments;
    EXPECT_EQ(observation["server"], "git");
    EXPECT_EQ(observation["serverName"], "");
  }
  EXPECT_EQ(paint("mcp_call", R"({"tool":"DISCOVER"})")["observation"]["tool"], "DISCOVER");

  EXPECT_EQ(paint("terminal_run", "{}")["observation"],
            Json::parse(R"({"command":"","terminalIntent":"","terminalStatus":"running"})"));
  const Json run = paint("terminal_run", R"({"command":"  npm install  "})")["observation"];
  EXPECT_EQ(run["command"], "npm install");
  EXPECT_EQ(run["terminalIntent"], "prepare_project");
}

TEST(ToolCallFace, ArgumentsThatAreNotAnObjectAreShownAsGiven) {
  const Json face = paint("files_make_edits", R"("text")");
  EXPECT_EQ(face["args"], "text");
  EXPECT_EQ(face["files"], Json::array());
  EXPECT_EQ(face["observation"]["mutationFlight"]["editCount"], 1);
  EXPECT_EQ(paint("research_web", "[1]")["observation"]["jobs"], Json::array());
}

}  // namespace
}  // namespace quorvex::turn
