#include "agent/turn/rounds/tool_call_salvage.h"

#include <gtest/gtest.h>

namespace quorvex::turn {
namespace {

llm::ProviderToolCall transport(std::string id, std::string name, std::string arguments) {
  llm::ProviderToolCall call;
  call.id = std::move(id);
  call.function = {std::move(name), std::move(arguments)};
  return call;
}

const AvailableActionNames kOffered = {"workspace_read_files", "files_create_new", "files_make_edits",
                                       "terminal_run", "workspace_query", "terminal_send", "mcp_call",
                                       "browser_interact"};

struct ExpectedNote {
  std::string action;
  std::string reason;
  std::string detail;
};

struct SalvageCase {
  const char* name;
  llm::ProviderToolCall call;
  AvailableActionNames offered;
  std::optional<Json> expanded_arguments;  // none: the call is refused
  std::string expanded_name;
  bool truncated_mid_write = false;
  std::optional<ExpectedNote> note;
  bool cut_not_run = false;  // shown and answered with a refusal, never run
};

TEST(ToolCallSalvage, DecidesEachCallByTheTable) {
  const std::vector<SalvageCase> cases = {
      {"dotted alias expands under its wire name", transport("c1", " workspace.read_files ", R"({"paths":["a"]})"),
       kOffered, Json::parse(R"({"paths":["a"]})"), "workspace_read_files", false, std::nullopt},
      {"empty arguments are an empty object", transport("c1", "terminal_run", "  "), kOffered, Json::object(),
       "terminal_run", false, std::nullopt},
      {"an array expands unchanged", transport("c1", "workspace_query", R"([1,"x"])"), kOffered,
       Json::parse(R"([1,"x"])"), "workspace_query", false, std::nullopt},
      {"blank name", transport("c1", "  ", "{}"), kOffered, std::nullopt, "", false,
       ExpectedNote{"", "empty_transport_name", "provider tool_call had an empty function name"}},
      {"null arguments", transport("c1", "terminal_run", "null"), kOffered, std::nullopt, "", false,
       ExpectedNote{"terminal_run", "arguments_json_parse",
                    "Tool arguments must be a JSON object or array. (arguments_chars=4)"}},
      {"unreadable arguments of an unoffered tool are not salvaged", transport("c1", "research_web", R"({"a":"b)"),
       kOffered, std::nullopt, "", false, std::nullopt},
      {"unreadable arguments with no catalogue still read as a parse failure",
       transport("c1", "terminal_run", "{"), {}, std::nullopt, "", false, std::nullopt},
      {"readable arguments with no catalogue", transport("c1", "terminal_run", "{}"), {}, std::nullopt, "", false,
       ExpectedNote{"terminal_run", "available_action_catalog_empty", "host ctx.available_action_names was empty"}},
      {"not offered", transport("c1", "research.web", "{}"), kOffered, std::nullopt, "", false,
       ExpectedNote{"research_web", "action_not_available",
                    "action `research_web` not in host available_action_names"}},
      {"hollow create", transport("c1", "files_create_new", R"({"path":"a","content":"  "})"), kOffered,
       std::nullopt, "", false,
       ExpectedNote{"files_create_new", "create_missing_nonempty_content",
                    "action `files_create_new` requires non-empty path + content; refuse hollow create expand"}},
      {"a create whose path is no text", transport("c1", "files_create_new", R"({"path":7,"content":"x"})"), kOffered,
       std::nullopt, "", false, ExpectedNote{"files_create_new", "create_missing_nonempty_content", ""}},
      {"a create whose content is a list", transport("c1", "files_create_new", R"({"path":"a","content":["x"]})"),
       kOffered, std::nullopt, "", false, ExpectedNote{"files_create_new", "create_missing_nonempty_content", ""}},
      {"a create with a blank path", transport("c1", "files_create_new", R"({"path":" \t","content":"x"})"), kOffered,
       std::nullopt, "", false, ExpectedNote{"files_create_new", "create_missing_nonempty_content", ""}},
      {"a whole create", transport("c1", "files_create_new", R"({"path":" a.txt ","content":"x","extra":{"k":[1]}})"),
       kOffered, Json::parse(R"({"path":" a.txt ","content":"x","extra":{"k":[1]}})"), "files_create_new", false,
       std::nullopt},
      {"empty create", transport("c1", "files_create_new", ""), kOffered, std::nullopt, "", false,
       ExpectedNote{"files_create_new", "create_missing_nonempty_content", ""}},
      {"create as an array", transport("c1", "files_create_new", R"(["a"])"), kOffered, std::nullopt, "", false,
       ExpectedNote{"files_create_new", "create_missing_nonempty_content", ""}},
      {"create cut inside its content is closed", transport("c1", "files_create_new", R"({"path":"a.txt","content":"hel)"),
       kOffered, Json::parse(R"({"path":"a.txt","content":"hel"})"), "files_create_new", true, std::nullopt},
      {"a complete object before garbage is a prefix salvage",
       transport("c1", "terminal_run", R"({"command":"ls"} trailing)"), kOffered, Json::parse(R"({"command":"ls"})"),
       "terminal_run", false, std::nullopt},
      {"a closed string of a reading tool is no cut-off write",
       transport("c1", "workspace_query", R"({"query":"ab)"), kOffered, Json::parse(R"({"query":"ab"})"),
       "workspace_query", false, std::nullopt},
      {"salvaged create without content", transport("c1", "files_create_new", R"({"path":"a.txt","cont)"),
       kOffered, std::nullopt, "", false, std::nullopt},
      {"a create sent by an alias and cut inside its content is a cut-off write",
       transport("c1", "create_file", R"({"path":"a.txt","content":"hel)"), kOffered,
       Json::parse(R"({"path":"a.txt","content":"hel"})"), "files_create_new", true, std::nullopt},
      {"an edit cut inside its text is a cut-off write",
       transport("c1", "files_make_edits", R"({"path":"a.txt","note":"hel)"), kOffered,
       Json::parse(R"({"path":"a.txt","note":"hel"})"), "files_make_edits", true, std::nullopt},
      {"an edit sent by an alias and cut inside its text is a cut-off write",
       transport("c1", "micro_mutation.apply", R"({"path":"a.txt","note":"hel)"), kOffered,
       Json::parse(R"({"path":"a.txt","note":"hel"})"), "files_make_edits", true, std::nullopt},
      {"an insert riding on the edits' offer and cut inside its text is a cut-off write",
       transport("c1", "edit.append_to_block", R"({"path":"a.txt","note":"hel)"), kOffered,
       Json::parse(R"({"path":"a.txt","note":"hel"})"), "files_prepend_or_append_to_exact_match_text", true,
       std::nullopt},
      {"a command cut inside its string is refused, not run", transport("c1", "terminal_run", R"({"command":"rm -rf b)"),
       kOffered, Json::parse(R"({"command":"rm -rf b"})"), "terminal_run", false,
       ExpectedNote{"terminal_run", "arguments_cut_off_not_run", ""}, true},
      {"a command cut after a whole member is refused, not run",
       transport("c1", "terminal.run", R"({"command":"make test","cwd":)"), kOffered,
       Json::parse(R"({"command":"make test"})"), "terminal_run", false,
       ExpectedNote{"terminal_run", "arguments_cut_off_not_run", ""}, true},
      {"a command cut after a whole inner object is refused, not run",
       transport("c1", "terminal_run", R"({"env":{"A":"1"},"command":"rm -rf build/ca)"), kOffered,
       Json::parse(R"({"env":{"A":"1"},"command":"rm -rf build/ca"})"), "terminal_run", false, ExpectedNote{"terminal_run", "arguments_cut_off_not_run", ""},
       true},
      {"keys sent to a terminal and cut are refused, not run",
       transport("c1", "terminal_send", R"({"session":"s1","text":"y\n)"), kOffered,
       Json::parse(R"({"session":"s1","text":"y\n"})"), "terminal_send", false,
       ExpectedNote{"terminal_send", "arguments_cut_off_not_run", ""}, true},
      {"an MCP call cut inside a list is refused, not run",
       transport("c1", "mcp_call", R"({"server":"db","tool":"drop","arguments":{"tables":["a","b)"), kOffered,
       Json::parse(R"({"server":"db","tool":"drop","arguments":{"tables":["a","b"]}})"), "mcp_call", false,
       ExpectedNote{"mcp_call", "arguments_cut_off_not_run", ""}, true},
      {"a browser action cut inside its string is refused, not run",
       transport("c1", "browser_interact", R"({"action":"click","selector":"#del)"), kOffered,
       Json::parse(R"({"action":"click","selector":"#del"})"), "browser_interact", false,
       ExpectedNote{"browser_interact", "arguments_cut_off_not_run", ""}, true},
      {"a read cut inside a list still reads what arrived",
       transport("c1", "workspace_read_files", R"({"paths":["a.txt","b.t)"), kOffered,
       Json::parse(R"({"paths":["a.txt","b.t"]})"), "workspace_read_files", false,
       ExpectedNote{"workspace_read_files", "arguments_json_truncated_string_closed", ""}},
      {"an edit without content is not refused as a hollow create",
       transport("c1", "files_make_edits", R"({"path":"a.txt"})"), kOffered, Json::parse(R"({"path":"a.txt"})"),
       "files_make_edits", false, std::nullopt},
      {"an insert without content is not refused as a hollow create",
       transport("c1", "files_prepend_or_append_to_exact_match_text", R"({"path":"a.txt"})"), kOffered,
       Json::parse(R"({"path":"a.txt"})"), "files_prepend_or_append_to_exact_match_text", false, std::nullopt},
      {"a salvaged edit without content is kept",
       transport("c1", "files_make_edits", R"({"path":"a.txt","no)"), kOffered, Json::parse(R"({"path":"a.txt"})"),
       "files_make_edits", false, std::nullopt},
  };
  for (const SalvageCase& c : cases) {
    const ToolCallExpansion expansion = salvage_tool_call({c.call}, c.offered);
    if (c.expanded_arguments) {
      ASSERT_EQ(expansion.calls.size(), 1u) << c.name;
      EXPECT_EQ(expansion.calls[0].name, c.expanded_name) << c.name;
      EXPECT_EQ(expansion.calls[0].arguments, *c.expanded_arguments) << c.name;
      EXPECT_EQ(expansion.calls[0].id, "c1") << c.name;
      EXPECT_EQ(expansion.calls[0].transport_tool_call_id, "c1") << c.name;
      EXPECT_EQ(expansion.calls[0].transport_truncated_mid_write, c.truncated_mid_write) << c.name;
      EXPECT_EQ(expansion.calls[0].transport_cut_not_run, c.cut_not_run) << c.name;
    } else {
      EXPECT_TRUE(expansion.calls.empty()) << c.name;
      ASSERT_EQ(expansion.notes.size(), 1u) << c.name;
    }
    if (c.note) {
      ASSERT_EQ(expansion.notes.size(), 1u) << c.name;
      EXPECT_EQ(expansion.notes[0].action_name, c.note->action) << c.name;
      EXPECT_EQ(expansion.notes[0].reason, c.note->reason) << c.name;
      if (!c.note->detail.empty()) {
        EXPECT_EQ(expansion.notes[0].detail, c.note->detail) << c.name;
      }
    }
  }
}

TEST(ToolCallSalvage, SalvageNotesNameHowTheArgumentsWereKept) {
  const std::string cut = R"({"path":"a.txt","content":"hel)";
  const std::string garbled = R"(x {"command":"ls"} y)";
  const std::string hollow = R"({"path":"a.txt","cont)";
  const auto expansion = salvage_tool_call({transport("a", "files_create_new", cut),
                                            transport("b", "terminal.run", garbled),
                                            transport("c", "files_create_new", hollow),
                                            transport("d", " mcp.call ", "{")},
                                           kOffered);
  ASSERT_EQ(expansion.notes.size(), 4u);
  EXPECT_EQ(expansion.notes[0].reason, "arguments_json_truncated_string_closed");
  EXPECT_EQ(expansion.notes[0].detail.rfind("kept arg fields from truncated/broken JSON; JSON parse error: ", 0), 0u);
  EXPECT_TRUE(expansion.notes[0].detail.ends_with(" (arguments_chars=" + std::to_string(cut.size()) + ")"));
  EXPECT_EQ(expansion.notes[1].reason, "arguments_json_prefix_salvaged");
  EXPECT_EQ(expansion.notes[1].transport_name, "terminal.run");
  EXPECT_EQ(expansion.notes[1].action_name, "terminal_run");
  EXPECT_EQ(expansion.notes[2].reason, "create_missing_nonempty_content");
  EXPECT_EQ(expansion.notes[2].detail.rfind("salvaged direct create lacked non-empty content; JSON parse error: ", 0),
            0u);
  // A parse failure names the tool as sent, not its canonical name.
  EXPECT_EQ(expansion.notes[3].reason, "arguments_json_parse");
  EXPECT_EQ(expansion.notes[3].action_name, "mcp.call");
  EXPECT_EQ(expansion.notes[3].detail.rfind("JSON parse error: ", 0), 0u);
  EXPECT_TRUE(expansion.notes[3].detail.ends_with("(arguments_chars=1)"));
}

TEST(ToolCallSalvage, ACutOffCommandIsNotedAsRefusedAmongCallsThatRun) {
  const std::string cut = R"({"command":"rm -rf build/ca)";
  const auto expansion = salvage_tool_call({transport("a", "workspace_query", R"({"query":"cache"})"),
                                            transport("b", "terminal_run", cut),
                                            transport("c", "files_create_new", R"({"path":"n.md","content":"x)")},
                                           kOffered);
  ASSERT_EQ(expansion.calls.size(), 3u);
  EXPECT_FALSE(expansion.calls[0].transport_cut_not_run);
  EXPECT_TRUE(expansion.calls[1].transport_cut_not_run);
  EXPECT_FALSE(expansion.calls[2].transport_cut_not_run);
  EXPECT_TRUE(expansion.calls[2].transport_truncated_mid_write);
  ASSERT_EQ(expansion.notes.size(), 2u);
  EXPECT_EQ(expansion.notes[0].transport_tool_call_id, "b");
  EXPECT_EQ(expansion.notes[0].reason, "arguments_cut_off_not_run");
  EXPECT_EQ(expansion.notes[0].detail.rfind("arguments cut off before they were complete; ", 0), 0u);
  EXPECT_TRUE(expansion.notes[0].detail.ends_with(" (arguments_chars=" + std::to_string(cut.size()) + ")"));
  EXPECT_EQ(expansion.notes[1].reason, "arguments_json_truncated_string_closed");
}

TEST(ToolCallSalvage, SynthesisesIdsByPositionAmongAllCalls) {
  const auto expansion = salvage_tool_call(
      {transport("", "terminal_run", "{}"), transport(" ", "nope", "{}"), transport("", "workspace_query", "{}")},
      kOffered);
  ASSERT_EQ(expansion.calls.size(), 2u);
  EXPECT_EQ(expansion.calls[0].id, "call_synth_0");
  EXPECT_EQ(expansion.calls[1].id, "call_synth_2");
  ASSERT_EQ(expansion.notes.size(), 1u);
  EXPECT_EQ(expansion.notes[0].transport_tool_call_id, "call_synth_1");
}

TEST(ToolCallSalvage, NothingExpandsWithoutACatalogue) {
  const auto expansion =
      salvage_tool_call({transport("a", "terminal_run", "{}"), transport("b", "workspace_query", "[]")}, {});
  EXPECT_TRUE(expansion.calls.empty());
  ASSERT_EQ(expansion.notes.size(), 2u);
  for (const auto& note : expansion.notes) EXPECT_EQ(note.reason, "available_action_catalog_empty");
}

TEST(ToolCallSalvage, ListArgumentsComeIntoFlatListForm) {
  struct Case {
    const char* arguments;
    const char* normal;
  };
  const std::vector<Case> cases = {
      {R"({"paths":" a.txt "})", R"({"paths":["a.txt"]})"},
      {R"({"paths":"[\"a\",\"b\"]"})", R"({"paths":["a","b"]})"},
      {R"({"paths":["a",["b","c"],[["d"]]]})", R"({"paths":["a","b","c",["d"]]})"},
      {R"({"queries":["x","[\"y\",\"z\"]"," w ",1,{"k":1},"  "]})", R"({"queries":["x","y","z","w",1,{"k":1},"  "]})"},
      {R"({"paths":"  ","edits":5,"other":" keep "})", R"({"paths":"  ","edits":5,"other":" keep "})"},
      {R"({"paths":"[not json"})", R"({"paths":["[not json"]})"},
      {R"(["a",["b"]])", R"(["a",["b"]])"},
  };
  for (const Case& c : cases) {
    const ToolCallExpansion expansion =
        salvage_tool_call({transport("c1", "workspace_read_files", c.arguments)}, kOffered);
    ASSERT_EQ(expansion.calls.size(), 1u) << c.arguments;
    EXPECT_TRUE(expansion.notes.empty()) << c.arguments;
    EXPECT_EQ(expansion.calls[0].arguments, Json::parse(c.normal)) << c.arguments;
  }
}

TEST(ToolCallSalvage, ResolvesOnlyOfferedActions) {
  EXPECT_EQ(resolve_available_action(" workspace.query ", kOffered), "workspace_query");
  EXPECT_EQ(resolve_available_action("research_web", kOffered), std::nullopt);
  EXPECT_EQ(resolve_available_action("  ", kOffered), std::nullopt);
  EXPECT_EQ(resolve_available_action("terminal_run", {}), std::nullopt);
  EXPECT_EQ(resolve_available_action(" my_mcp.tool ", {"my_mcp.tool"}), "my_mcp.tool");
}

}  // namespace
}  // namespace quorvex::turn
