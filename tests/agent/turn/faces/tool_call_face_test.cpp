#include "agent/turn/faces/tool_call_face.h"

#include <gtest/gtest.h>

#include "records/record_json.h"

namespace quorvex::turn {
namespace {

Json paint(std::string_view name, const char* arguments, std::string_view transport = {}) {
  return records::to_json_value(paint_tool_call_face("call-1", transport.empty() ? name : transport, name,
                                                    Json::parse(arguments), std::nullopt, 0));
}

TEST(ToolCallFace, CreateCallWithoutPathsIsAWholeCreatingFace) {
  const Json face = records::to_json_value(
      paint_tool_call_face("call-1", "files_create_new", "files_create_new", Json::object(), 3, 17));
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


// The whole text of a face of every kind, byte for byte.
TEST(ToolCallFace, WholeFacesKeepTheirText) {
  struct Case {
    const char* name;
    const char* transport;
    const char* arguments;
    std::optional<std::int64_t> stream_index;
    std::int64_t streamed_bytes;
    const char* text;
  };
  const Case cases[] = {
      {"files_make_edits", "files.make_edits", R"({"edits":[{"path":"a.rs","old_text":"x"}]})", 2, 40, "{\"announce\":true,\"args\":{\"edits\":[{\"old_textChars\":1,\"path\":\"a.rs\"}]},\"files\":[{\"path\":\"a.rs\",\"stage\":\"applying\"}],\"id\":\"call-9\",\"kind\":\"tool\",\"label\":\"Applying changes\",\"metadata\":{\"microMutation\":true,\"mutationFlightId\":\"call-9\",\"plannedMutationFlow\":true,\"providerToolCallId\":\"call-9\",\"streamIndex\":2,\"streamedSemanticToolStart\":true,\"transportProviderToolCallId\":\"call-9\",\"transportToolName\":\"files.make_edits\",\"uiInvocationId\":\"mutation-invocation-call-9\",\"wireKind\":\"mutation\",\"workspaceRuntime\":true},\"name\":\"files_make_edits\",\"observation\":{\"mutationFlight\":{\"changeCount\":1,\"completedCount\":0,\"createCount\":0,\"editCount\":1,\"fileCount\":1,\"files\":[{\"path\":\"a.rs\",\"stage\":\"applying\"}],\"mutationFlightId\":\"call-9\",\"nominatedPaths\":[\"a.rs\"],\"status\":\"running\",\"streamedBytes\":40,\"targetCount\":1,\"verb\":\"apply\"}},\"role\":\"assistant\",\"status\":\"running\",\"type\":\"tool\",\"wireKind\":\"mutation\"}"},
      {"files_create_new", "files_create_new", R"({"files":[{"path":"n.md","content":"hi"}]})", std::nullopt, -3, "{\"announce\":true,\"args\":{\"files\":[{\"contentChars\":2,\"path\":\"n.md\"}]},\"files\":[{\"path\":\"n.md\",\"stage\":\"creating\"}],\"id\":\"call-9\",\"kind\":\"tool\",\"label\":\"Creating\",\"metadata\":{\"microMutation\":true,\"mutationFlightId\":\"call-9\",\"plannedMutationFlow\":false,\"providerToolCallId\":\"call-9\",\"streamedToolStart\":true,\"transportProviderToolCallId\":\"call-9\",\"uiInvocationId\":\"mutation-invocation-call-9\",\"wireKind\":\"mutation\",\"workspaceRuntime\":true},\"name\":\"files_create_new\",\"observation\":{\"mutationFlight\":{\"changeCount\":1,\"completedCount\":0,\"createCount\":1,\"editCount\":0,\"fileCount\":1,\"files\":[{\"path\":\"n.md\",\"stage\":\"creating\"}],\"mutationFlightId\":\"call-9\",\"nominatedPaths\":[\"n.md\"],\"status\":\"running\",\"streamedBytes\":0,\"targetCount\":1,\"verb\":\"create\"}},\"role\":\"assistant\",\"status\":\"running\",\"type\":\"tool\",\"wireKind\":\"mutation\"}"},
      {"workspace_read_files", "workspace_read_files", R"({"paths":["a","b"]})", 4294967295, 0, "{\"announce\":true,\"args\":{\"paths\":[\"a\",\"b\"]},\"files\":[],\"id\":\"call-9\",\"kind\":\"tool\",\"label\":\"Inspecting\",\"metadata\":{\"providerToolCallId\":\"call-9\",\"streamIndex\":4294967295,\"streamedToolStart\":true,\"transportProviderToolCallId\":\"call-9\",\"wireKind\":\"inspect\"},\"name\":\"workspace_read_files\",\"role\":\"assistant\",\"status\":\"running\",\"type\":\"tool\",\"wireKind\":\"inspect\"}"},
      {"terminal_run", "terminal_run", R"({"command":" cargo test ","purpose":"x"})", std::nullopt, 0, "{\"announce\":true,\"args\":{\"command\":\" cargo test \",\"purpose\":\"x\"},\"files\":[],\"id\":\"call-9\",\"kind\":\"tool\",\"label\":\"Terminal\",\"metadata\":{\"providerToolCallId\":\"call-9\",\"streamedToolStart\":true,\"transportProviderToolCallId\":\"call-9\",\"wireKind\":\"terminal\"},\"name\":\"terminal_run\",\"observation\":{\"command\":\"cargo test\",\"terminalIntent\":\"verify_project\",\"terminalStatus\":\"running\"},\"role\":\"assistant\",\"status\":\"running\",\"type\":\"tool\",\"wireKind\":\"terminal\"}"},
      {"terminal_run", "terminal_run", R"({"command":7})", std::nullopt, 0, "{\"announce\":true,\"args\":{\"command\":7},\"files\":[],\"id\":\"call-9\",\"kind\":\"tool\",\"label\":\"Terminal\",\"metadata\":{\"providerToolCallId\":\"call-9\",\"streamedToolStart\":true,\"transportProviderToolCallId\":\"call-9\",\"wireKind\":\"terminal\"},\"name\":\"terminal_run\",\"observation\":{\"command\":\"\",\"terminalIntent\":\"\",\"terminalStatus\":\"running\"},\"role\":\"assistant\",\"status\":\"running\",\"type\":\"tool\",\"wireKind\":\"terminal\"}"},
      {"mcp_call", "mcp_call", R"({"server":" git ","serverName":"Git","tool":"log","args":{}})", std::nullopt, 0, "{\"announce\":true,\"args\":{\"args\":{},\"server\":\" git \",\"serverName\":\"Git\",\"tool\":\"log\"},\"files\":[],\"id\":\"call-9\",\"kind\":\"tool\",\"label\":\"MCP Call\",\"metadata\":{\"providerToolCallId\":\"call-9\",\"streamedToolStart\":true,\"transportProviderToolCallId\":\"call-9\",\"wireKind\":\"mcp\"},\"name\":\"mcp_call\",\"observation\":{\"mcpMode\":\"call\",\"server\":\"git\",\"serverName\":\"Git\",\"tool\":\"log\"},\"role\":\"assistant\",\"status\":\"running\",\"type\":\"tool\",\"wireKind\":\"mcp\"}"},
      {"mcp_call", "mcp_call", "[1,2]", std::nullopt, 0, "{\"announce\":true,\"args\":[1,2],\"files\":[],\"id\":\"call-9\",\"kind\":\"tool\",\"label\":\"MCP Call\",\"metadata\":{\"providerToolCallId\":\"call-9\",\"streamedToolStart\":true,\"transportProviderToolCallId\":\"call-9\",\"wireKind\":\"mcp\"},\"name\":\"mcp_call\",\"observation\":{\"mcpMode\":\"discover\",\"server\":\"\",\"serverName\":\"\",\"tool\":\"\"},\"role\":\"assistant\",\"status\":\"running\",\"type\":\"tool\",\"wireKind\":\"mcp\"}"},
      {"research_web", "research_web", R"({"question":"a","query":"A","queries":["b",null,"c"]})", std::nullopt, 0, "{\"announce\":true,\"args\":{\"queries\":[\"b\",null,\"c\"],\"query\":\"A\",\"question\":\"a\"},\"files\":[],\"id\":\"call-9\",\"kind\":\"tool\",\"label\":\"Web search \xC2\xB7 3\",\"metadata\":{\"providerToolCallId\":\"call-9\",\"streamedToolStart\":true,\"transportProviderToolCallId\":\"call-9\",\"wireKind\":\"research\"},\"name\":\"research_web\",\"observation\":{\"jobs\":[{\"id\":\"call-9:0\",\"query\":\"a\",\"question\":\"a\",\"status\":\"running\"},{\"id\":\"call-9:1\",\"query\":\"b\",\"question\":\"b\",\"status\":\"running\"},{\"id\":\"call-9:2\",\"query\":\"c\",\"question\":\"c\",\"status\":\"running\"}],\"kind\":\"research_web\",\"progress\":[{\"query\":\"a\",\"status\":\"running\"},{\"query\":\"b\",\"status\":\"running\"},{\"query\":\"c\",\"status\":\"running\"}],\"waitBudgetSeconds\":60,\"waitHint\":\"Waiting up to 60s\"},\"role\":\"assistant\",\"status\":\"running\",\"type\":\"tool\",\"wireKind\":\"research\"}"},
      {"research_codebase", "research_codebase", R"({"codebase_understanding_queries":["x","y"],"query":3})", 0, 0, "{\"announce\":true,\"args\":{\"codebase_understanding_queries\":[\"x\",\"y\"],\"query\":3},\"files\":[],\"id\":\"call-9\",\"kind\":\"tool\",\"label\":\"Workspace research \xC2\xB7 2\",\"metadata\":{\"providerToolCallId\":\"call-9\",\"streamIndex\":0,\"streamedToolStart\":true,\"transportProviderToolCallId\":\"call-9\",\"wireKind\":\"workspace_research\"},\"name\":\"research_codebase\",\"observation\":{\"jobs\":[{\"id\":\"call-9:0\",\"query\":\"x\",\"question\":\"x\",\"status\":\"running\"},{\"id\":\"call-9:1\",\"query\":\"y\",\"question\":\"y\",\"status\":\"running\"}],\"kind\":\"research_codebase\",\"progress\":[{\"query\":\"x\",\"status\":\"running\"},{\"query\":\"y\",\"status\":\"running\"}],\"waitBudgetSeconds\":0,\"waitHint\":\"\"},\"role\":\"assistant\",\"status\":\"running\",\"type\":\"tool\",\"wireKind\":\"workspace_research\"}"},
      {"glimmerod_analyze", "glimmerod_analyze", R"({"queries":"not a list","question":"q"})", std::nullopt, 0, "{\"announce\":true,\"args\":{\"queries\":\"not a list\",\"question\":\"q\"},\"files\":[],\"id\":\"call-9\",\"kind\":\"tool\",\"label\":\"Glimmerod\",\"metadata\":{\"providerToolCallId\":\"call-9\",\"streamedToolStart\":true,\"transportProviderToolCallId\":\"call-9\",\"wireKind\":\"rerireda\"},\"name\":\"glimmerod_analyze\",\"observation\":{\"jobs\":[{\"id\":\"call-9:0\",\"query\":\"q\",\"question\":\"q\",\"status\":\"running\"}],\"kind\":\"glimmerod_analyze\",\"progress\":[{\"query\":\"q\",\"status\":\"running\"}],\"waitBudgetSeconds\":240,\"waitHint\":\"Waiting up to 4:00\"},\"role\":\"assistant\",\"status\":\"running\",\"type\":\"tool\",\"wireKind\":\"rerireda\"}"},
      {"user_ask_question", "ask", R"({"question":"why?","options":["a"]})", std::nullopt, 0, "{\"announce\":true,\"args\":{\"options\":[\"a\"],\"question\":\"why?\"},\"files\":[],\"id\":\"call-9\",\"kind\":\"tool\",\"label\":\"Ask Question\",\"metadata\":{\"providerToolCallId\":\"call-9\",\"streamedSemanticToolStart\":true,\"transportProviderToolCallId\":\"call-9\",\"transportToolName\":\"ask\",\"wireKind\":\"ask\"},\"name\":\"user_ask_question\",\"role\":\"assistant\",\"status\":\"running\",\"type\":\"tool\",\"wireKind\":\"ask\"}"},
      {"no_such_tool", "no_such_tool", "null", std::nullopt, 0, "{\"announce\":true,\"args\":null,\"files\":[],\"id\":\"call-9\",\"kind\":\"tool\",\"label\":\"Working\",\"metadata\":{\"providerToolCallId\":\"call-9\",\"streamedToolStart\":true,\"transportProviderToolCallId\":\"call-9\",\"wireKind\":\"reject\"},\"name\":\"no_such_tool\",\"role\":\"assistant\",\"status\":\"running\",\"type\":\"tool\",\"wireKind\":\"reject\"}"},
  };
  for (const Case& c : cases) {
    const Json face = records::to_json_value(paint_tool_call_face("call-9", c.transport, c.name,
                                                                  Json::parse(c.arguments), c.stream_index,
                                                                  c.streamed_bytes));
    EXPECT_EQ(*to_json_text(face), c.text) << c.name << " " << c.arguments;
  }
}

}  // namespace
}  // namespace quorvex::turn
