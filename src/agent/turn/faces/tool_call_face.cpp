#include "agent/turn/faces/tool_call_face.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "support/text.h"
#include "terminal/command_intent.h"
#include "agent/core/agent_tool_registry.h"
#include "agent/tools/shared/lists/json_entry_lists.h"
#include "agent/tools/shared/job_entries/tool_job_entries.h"
#include "agent/tools/shared/face_paths/face_paths.h"
#include "agent/tools/edit/edit_flight_face.h"
#include "agent/turn/faces/tool_face_arguments.h"

namespace quorvex::turn {

namespace {

using tools::ToolKind;

bool is_file_edit_tool(ToolKind kind, std::string_view name) {
  return kind == ToolKind::Edit || name == "files_create_new" || name == "files_make_edits" ||
         name == "files_prepend_or_append_to_exact_match_text";
}

bool is_research_kind(ToolKind kind) {
  return kind == ToolKind::WebResearch || kind == ToolKind::CodebaseResearch || kind == ToolKind::Analysis;
}

std::string_view research_tool_name(ToolKind kind) {
  switch (kind) {
    case ToolKind::WebResearch:
      return "research_web";
    case ToolKind::CodebaseResearch:
      return "research_codebase";
    default:
      return "glimmerod_analyze";
  }
}

std::uint64_t research_wait_budget_seconds(ToolKind kind) {
  switch (kind) {
    case ToolKind::WebResearch:
      return 60;
    case ToolKind::Analysis:
      return 240;
    default:
      return 0;
  }
}

std::string research_wait_hint(ToolKind kind, std::uint64_t seconds) {
  if (kind == ToolKind::WebResearch) return "Waiting up to " + std::to_string(seconds) + "s";
  if (kind != ToolKind::Analysis) return {};
  const std::uint64_t rest = seconds % 60;
  return "Waiting up to " + std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") +
         std::to_string(rest);
}

void push_query(std::vector<std::string>& queries, std::unordered_set<std::string>& seen, const Json* value) {
  if (value != nullptr && value->is_string()) {
    push_unique_ignoring_case(queries, seen, value->get_ref<const std::string&>());
  }
}

// "question", "query", then the texts of "queries" and of "codebase_understanding_queries".
std::vector<std::string> research_queries(const Json& arguments) {
  std::vector<std::string> queries;
  if (!arguments.is_object()) return queries;
  std::unordered_set<std::string> seen;
  for (std::string_view key : {"question", "query"}) {
    if (const auto it = arguments.find(key); it != arguments.end()) push_query(queries, seen, &*it);
  }
  for (std::string_view key : {"queries", "codebase_understanding_queries"}) {
    const auto it = arguments.find(key);
    if (it == arguments.end() || !it->is_array()) continue;
    for (const Json& element : *it) push_query(queries, seen, &element);
  }
  return queries;
}

Json research_observation(ToolKind kind, std::string_view call_id, const std::vector<std::string>& queries) {
  std::vector<Json> jobs = tools::face_query_jobs_json(queries, std::string(call_id));
  const std::uint64_t budget = research_wait_budget_seconds(kind);
  Json observation = Json::object();
  observation["kind"] = std::string(research_tool_name(kind));
  observation["progress"] = tools::face_question_progress_json(jobs);
  observation["jobs"] = std::move(jobs);
  observation["waitBudgetSeconds"] = budget;
  observation["waitHint"] = research_wait_hint(kind, budget);
  return observation;
}

Json terminal_observation(const Json& arguments) {
  std::string command = string_member(arguments, "command");
  Json observation = Json::object();
  observation["terminalIntent"] =
      command.empty() ? std::string()
                      : std::string(terminal::intent_text(terminal::classify_terminal_intent(command)));
  observation["command"] = std::move(command);
  observation["terminalStatus"] = "running";
  return observation;
}

Json mcp_observation(const Json& arguments) {
  std::string tool = string_member(arguments, "tool");
  Json observation = Json::object();
  observation["server"] = string_member(arguments, "server");
  observation["serverName"] = string_member(arguments, "serverName");
  observation["mcpMode"] = tool.empty() || ascii_lower(tool) == "discover" ? "discover" : "call";
  observation["tool"] = std::move(tool);
  return observation;
}

}  // namespace

Json paint_tool_call_face(std::string_view call_id, std::string_view transport_name,
                          std::string_view tool_name, const Json& arguments,
                          const std::optional<Json>& stream_index, std::int64_t streamed_bytes) {
  const tools::AgentToolSpec* row = tools::lookup_tool_spec(tool_name);
  const ToolKind kind = row != nullptr ? row->kind : ToolKind::Reject;
  const std::string_view wire_kind = tools::wire_kind(kind);
  const bool file_edit = is_file_edit_tool(kind, tool_name);

  Json flight;
  if (file_edit) {
    const std::vector<std::string> paths = tools::collect_face_paths(arguments);
    const std::uint64_t count = std::max<std::uint64_t>(paths.size(), 1);
    const bool creates = tool_name == "files_create_new";
    flight = tools::paint_edit_flight_face(call_id, creates ? count : 0, creates ? 0 : count, paths,
                                          "running", 0, streamed_bytes);
  }

  Json metadata = Json::object();
  metadata["transportProviderToolCallId"] = std::string(call_id);
  metadata["providerToolCallId"] = std::string(call_id);
  metadata["wireKind"] = std::string(wire_kind);
  if (transport_name != tool_name) {
    metadata["transportToolName"] = std::string(transport_name);
    metadata["streamedSemanticToolStart"] = true;
  } else {
    metadata["streamedToolStart"] = true;
  }
  if (stream_index) metadata["streamIndex"] = *stream_index;
  if (file_edit) {
    metadata["microMutation"] = true;
    metadata["workspaceRuntime"] = true;
    metadata["plannedMutationFlow"] = tool_name == "files_make_edits";
    metadata["uiInvocationId"] = "mutation-invocation-" + std::string(call_id);
    metadata["mutationFlightId"] = std::string(call_id);
  }

  std::string label;
  std::optional<Json> observation;
  if (file_edit) {
    const bool pure_create = flight["createCount"].get<std::uint64_t>() > 0 && flight["editCount"] == 0;
    label = pure_create ? "Creating" : "Applying changes";
    observation = Json{{"mutationFlight", flight}};
  } else if (is_research_kind(kind)) {
    const std::vector<std::string> queries = research_queries(arguments);
    label = tools::tool_face_progress_label(kind, queries.size());
    observation = research_observation(kind, call_id, queries);
  } else {
    label = tools::tool_face_progress_label(kind, 0);
    if (kind == ToolKind::Terminal) observation = terminal_observation(arguments);
    if (kind == ToolKind::Mcp) observation = mcp_observation(arguments);
  }

  Json face = Json::object();
  face["id"] = std::string(call_id);
  face["type"] = "tool";
  face["kind"] = "tool";
  face["wireKind"] = std::string(wire_kind);
  face["role"] = "assistant";
  face["name"] = std::string(tool_name);
  face["status"] = "running";
  face["args"] = summarize_face_args(arguments);
  face["label"] = std::move(label);
  face["files"] = file_edit ? flight["files"] : Json::array();
  face["announce"] = true;
  face["metadata"] = std::move(metadata);
  if (observation) face["observation"] = std::move(*observation);
  return face;
}

}  // namespace quorvex::turn
