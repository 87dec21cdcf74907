// The tool objects a turn offers the model, kept byte for byte: for each way a turn's tools are offered,
// the provider tool list turn preparation builds is compared with the text kept in
// fixtures/offered_tool_schemas/<case>.json. A differing list is written beside the build
// (offered-tool-schemas/<case>.json) so the two can be compared.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "agent/catalogue/provider_tools.h"
#include "agent/core/agent_tool_registry.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/core/round/unrun_tool_calls.h"
#include "agent/core/tool_result.h"
#include "agent/job_entries/tool_job_entries.h"
#include "agent/receipts/fire_receipt.h"
#include "agent/turn/faces/tool_call_face.h"
#include "agent/turn/rounds/offered_tool_catalogue.h"
#include "records/record_json.h"
#include "testing/file_text.h"
#include "testing/kept_text.h"

namespace quorvex::turn {
namespace {

using records::stored::McpServerPayload;

McpServerPayload mcp_server(std::string id, std::optional<std::string> name = std::nullopt) {
  McpServerPayload payload;
  payload.id = std::move(id);
  payload.name = std::move(name);
  return payload;
}

TurnFlagWord offer_flag_word(std::initializer_list<TurnFlag> set) {
  TurnFlagWord flags;
  for (TurnFlag flag : set) flags.set(flag, true);
  return flags;
}

ToolPreferences house_preferences(std::string surface, bool house_tools) {
  ToolPreferences preferences;
  preferences.surface = std::move(surface);
  preferences.whiteboard = preferences.snippets = preferences.browser = house_tools;
  return preferences;
}

TurnToolGates every_gate() {
  TurnToolGates gates;
  gates.mcp_servers_available = gates.web_research_available = gates.analysis_available =
      gates.browser_available = gates.workspace_bound = true;
  return gates;
}

std::string pretty_tool_list(const std::vector<Json>& tools) {
  Json list = Json::array();
  for (const Json& tool : tools) list.push_back(tool);
  return to_pretty_json_text(list).value() + "\n";
}

void expect_kept_tool_list(const std::string& name, const std::string& actual) {
  testing::expect_text_kept(std::filesystem::path("tests/agent/turn/rounds/fixtures/offered_tool_schemas") /
                                (name + ".json"),
                            std::filesystem::path("offered-tool-schemas") / (name + ".json"), actual,
                            "the offered tool lists");
}

TEST(OfferedToolSchemas, EveryOfferCaseKeepsItsToolObjectsByteForByte) {
  const TurnToolGates gates = every_gate();
  TurnToolGates bound;
  bound.workspace_bound = true;
  const std::vector<McpServerPayload> five_servers{mcp_server("github", "GitHub"), mcp_server("linear"),
                                                   mcp_server("  ", "Blank id"), mcp_server("sentry", "  "),
                                                   mcp_server("notion", "Notion")};
  const TurnFlagWord every_flag =
      offer_flag_word({TurnFlag::kSeatedVersions, TurnFlag::kTerminalLive, TurnFlag::kTerminalBlocked,
                 TurnFlag::kBrowserTab, TurnFlag::kBrowserTabFlag});
  struct Case {
    const char* name;
    ToolPreferences preferences;
    TurnToolGates gates;
    TurnFlagWord flags;
    std::vector<McpServerPayload> servers;
  };
  const std::vector<Case> cases = {
      {"desktop_every_gate_and_flag", house_preferences("desktop", true), gates, every_flag, five_servers},
      {"desktop_browser_tab_without_flag", house_preferences("desktop", true), gates,
       offer_flag_word({TurnFlag::kBrowserTab}), {mcp_server("github", "GitHub")}},
      {"desktop_without_browser_tab", house_preferences("local", true), gates, offer_flag_word({TurnFlag::kSeatedVersions}),
       {}},
      {"house_tools_off", house_preferences("desktop", false), gates, every_flag, {}},
      {"browser_edition", house_preferences("browser", true), gates, every_flag, {}},
      {"kestrevo_workspace", house_preferences(" kestrevo ", true), gates, every_flag, {}},
      {"workspace_only", house_preferences("desktop", false), bound, {}, {}},
      {"unbound", house_preferences("desktop", true), {}, {}, {}},
      {"roduzazed_drives_every_gate_and_flag", house_preferences("desktop", true), gates,
       offer_flag_word({TurnFlag::kOrchestratorDrives, TurnFlag::kSeatedVersions, TurnFlag::kTerminalLive,
                  TurnFlag::kTerminalBlocked, TurnFlag::kBrowserTab, TurnFlag::kBrowserTabFlag}),
       five_servers},
      {"roduzazed_drives_plain", house_preferences("desktop", false), bound, offer_flag_word({TurnFlag::kOrchestratorDrives}),
       {}},
      {"budget_exhausted", house_preferences("desktop", true), gates,
       offer_flag_word({TurnFlag::kBudgetExhausted, TurnFlag::kSeatedVersions}), five_servers},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> offered = offered_tool_names(c.preferences, c.gates, c.flags);
    expect_kept_tool_list(c.name, pretty_tool_list(tools::build_provider_tool_list(offered, c.servers)));
  }
}

// Rows no offer rule opens are still built the same way; every row of the registry is kept.
TEST(OfferedToolSchemas, EveryRegistryRowKeepsItsToolObjectByteForByte) {
  std::vector<std::string> every;
  for (const tools::AgentToolSpec& row : tools::agent_tool_registry()) every.emplace_back(row.name);
  expect_kept_tool_list("every_registry_row", pretty_tool_list(tools::build_provider_tool_list(every, {})));
  expect_kept_tool_list("every_registry_row_with_servers",
                   pretty_tool_list(tools::build_provider_tool_list(every, {{mcp_server("github", "GitHub")}})));
}

}  // namespace
}  // namespace quorvex::turn

// What every agent tool tells the model, the window and the receipts, kept byte for byte: for each tool and
// each spelling it answers to, the name it resolves to, its wire kind and labels, the receipts and results of
// a refused, stopped and failed call and the face the window paints while the call streams are compared with
// the text kept in fixtures/tool_units_kept.json. A differing text is written beside the build
// (tool-units-kept.json) so the two can be compared.

namespace quorvex::tools {
namespace {

ToolCall call_named(std::string_view name) {
  ToolCall call;
  call.id = "call-1";
  call.name = std::string(name);
  call.transport_tool_call_id = "transport-1";
  call.arguments = Json::object();
  return call;
}

Json labels_of_kind(ToolKind kind) {
  Json labels = Json::object();
  labels["wireKind"] = std::string(wire_kind(kind));
  labels["done"] = tool_kind_done_label(kind);
  labels["failed"] = tool_kind_failure_label(kind, "boom");
  labels["stopped"] = tool_kind_failure_label(kind, " Cancelled ");
  Json progress = Json::array();
  Json face_progress = Json::array();
  Json job_progress = Json::array();
  const std::vector<std::string> one_query{"where is the parser"};
  const std::vector<std::string> three_queries{"a", "b", "c"};
  for (std::size_t count : {0, 1, 2, 3}) {
    progress.push_back(tool_kind_progress_label(kind, count));
    face_progress.push_back(tool_face_progress_label(kind, count));
  }
  job_progress.push_back(tool_progress_label(kind, {}, 0));
  job_progress.push_back(tool_progress_label(kind, one_query, 0));
  job_progress.push_back(tool_progress_label(kind, three_queries, 0));
  job_progress.push_back(tool_progress_label(kind, one_query, 4));
  labels["progress"] = std::move(progress);
  labels["faceProgress"] = std::move(face_progress);
  labels["jobProgress"] = std::move(job_progress);
  return labels;
}

// What one spelling of a tool name leaves everywhere it is met; in full (its receipts, results and face) for a
// wire name and a name no tool answers to, else what it resolves to and the labels it gets.
Json spelling_entry(std::string_view spelling, bool in_full) {
  const ToolCall call = call_named(spelling);
  Json entry = Json::object();
  entry["spelling"] = std::string(spelling);
  const std::optional<std::string> canonical = canonical_tool_wire_name(spelling);
  entry["canonical"] = canonical ? Json(*canonical) : Json(nullptr);
  entry["wireOrRaw"] = wire_tool_name_or_raw(spelling);
  entry["offeredBy"] = std::string(offering_tool_name(wire_tool_name_or_raw(spelling)));
  entry["browser"] = is_browser_tool(spelling);
  entry["kind"] = labels_of_kind(tool_kind_of_name(spelling));
  entry["doneLabel"] = tool_receipt_label(call);
  const turn::ToolCallFace face = turn::paint_tool_call_face("call-1", "transport", spelling, Json::object(), 0, 0);
  if (!in_full) {
    entry["face"] = Json{{"wireKind", face.wire_kind}, {"label", face.label}};
    return entry;
  }
  entry["rejected"] = tool_result_json(build_rejected_tool_result(call, "Refused."));
  entry["stoppedResult"] = tool_result_json(build_stopped_tool_result(call, kStoppedByUser));
  entry["stoppedReceipt"] = records::to_json_value(build_tool_stopped_receipt(call, kStoppedByUser));
  entry["errorReceipt"] = records::to_json_value(build_tool_error_receipt(call, "boom"));
  ToolRoundOutput without_folder;
  reject_tool_call_without_folder(call, "chat-1", without_folder);
  entry["withoutFolder"] = Json::array();
  for (const ToolResult& result : without_folder.results) entry["withoutFolder"].push_back(tool_result_json(result));
  for (const ToolReceipt& receipt : without_folder.receipts) {
    entry["withoutFolder"].push_back(records::to_json_value(receipt));
  }
  entry["face"] = records::to_json_value(face);
  return entry;
}

std::string kept_text() {
  std::vector<std::string> spellings;
  for (const AgentToolSpec& row : agent_tool_registry()) {
    spellings.emplace_back(row.name);
    std::string dotted(row.name);
    if (const auto at = dotted.find('_'); at != std::string::npos) dotted[at] = '.';
    spellings.push_back(dotted);
    spellings.push_back(" " + std::string(row.name) + "\t");
    for (std::string_view alias : row.aliases) spellings.emplace_back(alias);
  }
  for (std::string_view unknown : {"", "  ", "no_such_tool", "Workspace_Query", "vovovedi.anything"}) {
    spellings.emplace_back(unknown);
  }
  Json rows = Json::array();
  for (const AgentToolSpec& row : agent_tool_registry()) {
    Json kept = Json::object();
    kept["name"] = std::string(row.name);
    kept["description"] = std::string(row.description);
    kept["aliases"] = Json::array();
    for (std::string_view alias : row.aliases) kept["aliases"].push_back(std::string(alias));
    kept["kind"] = labels_of_kind(row.kind);
    rows.push_back(std::move(kept));
  }
  Json entries = Json::array();
  for (const std::string& spelling : spellings) {
    const std::optional<std::string> canonical = canonical_tool_wire_name(spelling);
    entries.push_back(spelling_entry(spelling, !canonical || *canonical == spelling));
  }
  Json kept = Json::object();
  kept["rows"] = std::move(rows);
  kept["unknownKind"] = labels_of_kind(ToolKind::Reject);
  kept["spellings"] = std::move(entries);
  return to_pretty_json_text(kept).value() + "\n";
}

TEST(ToolUnitsKept, EveryToolAndSpellingKeepsItsNamesLabelsReceiptsAndFacesByteForByte) {
  const std::string actual = kept_text();
  const auto kept = std::filesystem::path(QUORVEX_SOURCE_DIR) / "tests/agent/turn/rounds/fixtures/tool_units_kept.json";
  if (std::filesystem::exists(kept) && testing::read_text(kept) == actual) return;
  const auto written = std::filesystem::path(QUORVEX_BUILD_DIR) / "tool-units-kept.json";
  testing::write_text(written, actual);
  ADD_FAILURE() << "the tools' names, labels, receipts and faces differ from " << kept << "; they are written to "
                << written;
}

// How each kind of result restates its call in the conversation (the fire receipt), kept byte for byte in
// fixtures/fired_calls_kept.json.
TEST(ToolUnitsKept, EveryKindOfResultRestatesItsCallByteForByte) {
  struct Sample {
    const char* name;
    const char* wire_kind;
    const char* body;
    const char* emitted;
  };
  const std::string long_query(200, 'q');
  const std::string snippet_body = R"({"snippetId": " s1 ", "snippetKind": "stash", "query": ")" + long_query + R"("})";
  const Sample samples[] = {
      {"user.ask_question", "ask", "{}",
       R"({"questions": [{"id": "q1", "prompt": " Which? ", "options": [{"label": "A"}, {"label": "B"}]},
                         {"question": "Second?", "options": []}, {}, 7]})"},
      {"", "ask", R"({"questions": [{"id": "q2", "prompt": "From the result"}]})", "{}"},
      {"mcp.call", "mcp", R"({"server": " github ", "tool": "search"})", "{}"},
      {"", "mcp", "{}", "{}"},
      {"explain_with_whiteboard", "whiteboard", R"({"title": " T ", "sceneCount": 3})", "{}"},
      {"", "whiteboard", R"({"scenes": [{}, {}]})", "{}"},
      {"", "snippet", snippet_body.c_str(), "{}"},
      {"user.snippets.search", "snippet", R"({"snippetKind": "search", "query": "loops"})", "{}"},
      {"query", "query", R"({"queries": ["a", " b "], "query": "c"})", R"({"query": "mine"})"},
      {"", "query", R"({"query": "only"})", "{}"},
      {"web.research", "research", R"({"queries": ["x", "y"], "query": "x"})", "{}"},
      {"", "workspace_research", R"({"query": "how", "queries": ["a"]})", "{}"},
      {"read", "inspect", R"({"inspectPaths": [" a.cpp ", "", "b.h", 3]})", R"({"paths": ["a.cpp"]})"},
      {"browser.click", "browser", "{}", R"({"action": "click"})"},
      {"", "browser", "{}", "{}"},
      {"create_file", "mutation", R"({"completedChanges": [{"path": "n.txt", "new_content": "hi\n"}]})",
       R"({"path": "n.txt"})"},
      {"files_make_edits", "mutation", "{}",
       R"({"edits": [{"path": "a.cpp", "exact_text_to_replace": "x", "replacement_text": "y"}],
           "previous_file_reads_no_longer_needed": [" b.cpp ", ""]})"},
      {"files_make_edits", "mutation", R"({"completedChanges": [{"path": "c.cpp"}]})",
       R"({"exact_text_to_replace": "x", "replacement_text": "y", "occurrence": null})"},
      {"append_to_block", "mutation", "{}",
       R"({"path": "d.cpp", "exact_text": "anchor", "text": "more", "prepend_or_append": [" APPEND "]})"},
      {"", "mutation", "{}", R"({"edits": "[{\"path\": \"e.cpp\"}]"})"},
      {"", "mutation", "{}", R"({"path": "f.cpp", "content": "body"})"},
      {"terminal.run", "terminal", R"({"sanitizedCommand": " npm test ", "command": "npm  test"})", "{}"},
      {"", "terminal", R"({"command": "cd src && make"})", "{}"},
      {"terminal.send", "terminal_control", R"({"terminalVerb": "send"})", "{}"},
      {"", "terminal_control", "{}", "{}"},
      {"glimmerod.analyze", "rerireda", "{}", "{}"},
      {"skill.use", "skill", R"({"skill": "  "})", "{}"},
      {"skill.use", "skill", R"({"skill": "design"})", "{}"},
      {"nothing_known", "reject", "{}", "{}"},
      {"", "custom_kind", "{}", "{}"},
      {"workspace_query", "query", R"({"error": "boom"})", "{}"},
      {"terminal_run", "terminal", R"({"code": "duplicate_tool_call_redirect"})", R"({"command": "ls"})"},
  };
  Json kept = Json::array();
  std::size_t at = 0;
  for (const Sample& sample : samples) {
    ToolResult result;
    result.id = "call-" + std::to_string(at++);
    result.name = sample.name;
    result.wire_kind = sample.wire_kind;
    result.body = Json::parse(sample.body);
    result.emitted_arguments = Json::parse(sample.emitted);
    const FireReceipt receipt = fire_tool_receipts(std::span<const ToolResult>(&result, 1));
    Json entry = Json::object();
    entry["result"] = tool_result_json(result);
    const auto fired = receipt.find(result.id);
    if (fired == receipt.end()) {
      entry["fired"] = nullptr;
    } else {
      entry["fired"] = Json{{"name", fired->second.name},
                            {"arguments", fired->second.arguments},
                            {"keepCallArguments", fired->second.keep_call_arguments}};
      const FiredToolCall resolved = resolve_fired_tool_call(fired->second, sample.name);
      entry["resolved"] = Json{{"name", resolved.name},
                               {"arguments", resolved.arguments},
                               {"keepCallArguments", resolved.keep_call_arguments}};
    }
    kept.push_back(std::move(entry));
  }
  const std::string actual = to_pretty_json_text(kept).value() + "\n";
  const auto path = std::filesystem::path(QUORVEX_SOURCE_DIR) / "tests/agent/turn/rounds/fixtures/fired_calls_kept.json";
  if (std::filesystem::exists(path) && testing::read_text(path) == actual) return;
  const auto written = std::filesystem::path(QUORVEX_BUILD_DIR) / "fired-calls-kept.json";
  testing::write_text(written, actual);
  ADD_FAILURE() << "the restated calls differ from " << path << "; they are written to " << written;
}

// Which calls of a round count as a workspace lookup goes by the names as written.
TEST(ToolUnitsKept, WorkspaceLookupGoesByTheNamesAsWritten) {
  struct Case {
    const char* name;
    bool lookup;
  };
  const Case cases[] = {{"workspace_query", true},      {" workspace.query ", true}, {"workspace_read_files", true},
                        {"workspace.read_files", true}, {"workspace.read_file", true}, {"vovovedi.x", true},
                        {"vovovedi_y", true},           {"read_file", false},        {"query", false},
                        {"terminal_run", false},        {"", false}};
  for (const Case& c : cases) {
    const ToolCall call = call_named(c.name);
    EXPECT_EQ(round_has_workspace_lookup(std::span<const ToolCall>(&call, 1)), c.lookup) << c.name;
  }
}

}  // namespace
}  // namespace quorvex::tools

// Which tools a request offers, over every combination of the window's tool switches, the workspace runtime,
// the turn's gates and the request's flag word, against the rules written out here once as a table.
namespace quorvex::turn::offered_tool_rules_cases {

using Texts = std::vector<std::string>;

struct Situation {
  ToolPreferences preferences;
  TurnToolGates gates;
  TurnFlagWord flags;
  std::string trimmed_runtime;
};

bool flag(const Situation& s, TurnFlag f) { return s.flags.is_set(f); }
bool open(const Situation& s) { return !flag(s, TurnFlag::kOrchestratorDrives); }
bool local(const Situation& s) { return s.trimmed_runtime == "local" || s.trimmed_runtime == "desktop"; }
bool browsing(const Situation& s) {
  return s.preferences.browser && flag(s, TurnFlag::kBrowserTab) && s.gates.browser_available;
}

using Rule = std::function<bool(const Situation&)>;

// Every tool the catalogue can offer and when; a listed tool missing here is never offered.
const std::map<std::string, Rule>& rules() {
  static const std::map<std::string, Rule> table = {
      {"mcp_call", [](const Situation& s) { return s.gates.mcp_servers_available && open(s); }},
      {"browser_nav", browsing},
      {"browser_view", browsing},
      {"browser_interact", browsing},
      {"browser_webmcp", [](const Situation& s) { return browsing(s) && flag(s, TurnFlag::kBrowserTabFlag); }},
      {"browser_inspect_page",
       [](const Situation& s) { return s.preferences.browser && s.gates.browser_available; }},
      {"terminal_run",
       [](const Situation& s) {
         return s.gates.workspace_bound && s.trimmed_runtime != "browser" && s.trimmed_runtime != "kestrevo";
       }},
      {"terminal_stop", [](const Situation& s) { return s.gates.workspace_bound && flag(s, TurnFlag::kTerminalLive); }},
      {"terminal_send",
       [](const Situation& s) { return s.gates.workspace_bound && flag(s, TurnFlag::kTerminalBlocked); }},
      {"research_web", [](const Situation& s) { return s.gates.web_research_available && open(s); }},
      {"research_codebase", [](const Situation& s) { return s.gates.workspace_bound && open(s); }},
      {"workspace_query", [](const Situation& s) { return s.gates.workspace_bound; }},
      {"workspace_read_files", [](const Situation& s) { return s.gates.workspace_bound; }},
      {"files_create_new", [](const Situation& s) { return s.gates.workspace_bound; }},
      {"files_make_edits",
       [](const Situation& s) { return s.gates.workspace_bound && flag(s, TurnFlag::kSeatedVersions); }},
      {"user_ask_question", open},
      {"user_snippets_stash", [](const Situation& s) { return s.preferences.snippets && local(s) && open(s); }},
      {"user_snippets_search", [](const Situation& s) { return s.preferences.snippets && local(s) && open(s); }},
      {"glimmerod_analyze",
       [](const Situation& s) {
         return s.gates.workspace_bound && s.gates.analysis_available && local(s) && open(s);
       }},
      {"user_explain_with_whiteboard",
       [](const Situation& s) { return s.gates.web_research_available && s.preferences.whiteboard && open(s); }},
  };
  return table;
}

Texts expected_offer(const Situation& s) {
  if (flag(s, TurnFlag::kBudgetExhausted)) return {};
  Texts listed;
  for (const tools::AgentToolSpec& row : tools::agent_tool_registry()) {
    const auto rule = rules().find(std::string(row.name));
    if (rule != rules().end() && rule->second(s)) listed.emplace_back(row.name);
  }
  if (open(s)) return listed;
  // A driven turn leads with the terminal, then file creation.
  Texts out;
  for (const char* first : {"terminal_run", "files_create_new"}) {
    if (std::find(listed.begin(), listed.end(), first) != listed.end()) out.emplace_back(first);
  }
  for (const std::string& name : listed) {
    if (name != "terminal_run" && name != "files_create_new") out.push_back(name);
  }
  return out;
}

struct Runtime {
  std::string written, trimmed;
};

TEST(OfferedToolRules, EveryCombinationOfSwitchesGatesAndFlagsOffersWhatItsRulesSay) {
  const std::vector<Runtime> runtimes = {{"local", "local"},     {" desktop\t", "desktop"}, {"Desktop", "Desktop"},
                                         {"browser", "browser"}, {" kestrevo ", "kestrevo"}, {"", ""}};
  std::set<std::string> ever_offered;
  for (const Runtime& runtime : runtimes) {
    for (unsigned switches = 0; switches < (1u << 3); ++switches) {
      for (unsigned gate_bits = 0; gate_bits < (1u << 5); ++gate_bits) {
        for (unsigned flag_bits = 0; flag_bits < (1u << 7); ++flag_bits) {
          Situation s;
          s.trimmed_runtime = runtime.trimmed;
          s.preferences.surface = runtime.written;
          s.preferences.whiteboard = (switches & 1u) != 0;
          s.preferences.snippets = (switches & 2u) != 0;
          s.preferences.browser = (switches & 4u) != 0;
          s.gates.mcp_servers_available = (gate_bits & 1u) != 0;
          s.gates.web_research_available = (gate_bits & 2u) != 0;
          s.gates.analysis_available = (gate_bits & 4u) != 0;
          s.gates.browser_available = (gate_bits & 8u) != 0;
          s.gates.workspace_bound = (gate_bits & 16u) != 0;
          for (std::size_t bit = 0; bit < 7; ++bit) {
            s.flags.set(static_cast<TurnFlag>(bit), ((flag_bits >> bit) & 1u) != 0);
          }
          const Texts got = offered_tool_names(s.preferences, s.gates, s.flags);
          ASSERT_EQ(got, expected_offer(s)) << "runtime '" << runtime.written << "' switches " << switches
                                            << " gates " << gate_bits << " flags " << flag_bits;
          ever_offered.insert(got.begin(), got.end());
        }
      }
    }
  }
  // Every tool of the table is offered somewhere, so none of its rules is vacuous.
  std::set<std::string> in_table;
  for (const auto& [name, rule] : rules()) in_table.insert(name);
  EXPECT_EQ(ever_offered, in_table);
}

}  // namespace quorvex::turn::offered_tool_rules_cases
