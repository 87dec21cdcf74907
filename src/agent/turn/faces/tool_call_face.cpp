#include "agent/turn/faces/tool_call_face.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "agent/core/agent_tool_registry.h"
#include "agent/core/arguments/face_paths.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/file_edits/flight/edit_flight_face.h"
#include "agent/job_entries/tool_job_entries.h"
#include "agent/tools/agent_tool_list.h"
#include "agent/tools/edit/edit_result_records.h"
#include "agent/tools/shared/lists/json_entry_lists.h"
#include "agent/turn/faces/tool_face_arguments.h"
#include "agent/turn/prompt/turn_text_helpers.h"
#include "records/description.h"
#include "records/loose_readers.h"
#include "records/record_json.h"
#include "support/text.h"
#include "terminal/command_intent.h"

namespace quorvex::turn {

namespace {

using records::Presence;
using tools::ToolKind;

// What a research face shows of the call's arguments: its question and query texts as given, then the
// texts of its lists of queries.
struct ResearchFaceArguments {
  std::optional<std::string> question;
  std::optional<std::string> query;
  std::vector<std::string> queries;
  std::vector<std::string> codebase_understanding_queries;
};

const records::RecordDescription<ResearchFaceArguments>& describe(records::Tag<ResearchFaceArguments>) {
  using R = ResearchFaceArguments;
  static const auto description =
      records::RecordDescription<R>("ResearchFaceArguments")
          .field("question", &R::question, Presence::kDefaulted, tools::read_text_or_none)
          .field("query", &R::query, Presence::kDefaulted, tools::read_text_or_none)
          .field("queries", &R::queries, Presence::kDefaulted, records::read_texts_of_list)
          .field("codebase_understanding_queries", &R::codebase_understanding_queries, Presence::kDefaulted,
                 records::read_texts_of_list);
  return description;
}

// What a terminal face shows of the call's arguments.
struct TerminalFaceArguments {
  std::string command;
};

const records::RecordDescription<TerminalFaceArguments>& describe(records::Tag<TerminalFaceArguments>) {
  using R = TerminalFaceArguments;
  static const auto description = records::RecordDescription<R>("TerminalFaceArguments")
                                      .field("command", &R::command, Presence::kDefaulted,
                                             tools::read_trimmed_text_or_empty);
  return description;
}

// What an MCP face shows of the call's arguments.
struct McpFaceArguments {
  std::string server;
  std::string server_name;
  std::string tool;
};

const records::RecordDescription<McpFaceArguments>& describe(records::Tag<McpFaceArguments>) {
  using R = McpFaceArguments;
  static const auto description =
      records::RecordDescription<R>("McpFaceArguments")
          .field("server", &R::server, Presence::kDefaulted, tools::read_trimmed_text_or_empty)
          .field("serverName", &R::server_name, Presence::kDefaulted, tools::read_trimmed_text_or_empty)
          .field("tool", &R::tool, Presence::kDefaulted, tools::read_trimmed_text_or_empty);
  return description;
}

// The call's arguments as `T`; arguments that are not an object give an empty `T`.
template <class T>
T face_arguments(const Json& arguments) {
  return tools::read_tool_input<T>(arguments).value_or(T{});
}

struct ResearchObservation {
  std::string kind;
  std::vector<tools::FaceQuestionProgress> progress;
  std::vector<tools::ToolJobEntry> jobs;
  std::uint64_t wait_budget_seconds = 0;
  std::string wait_hint;
};

const records::RecordDescription<ResearchObservation>& describe(records::Tag<ResearchObservation>) {
  using R = ResearchObservation;
  static const auto description = records::RecordDescription<R>("ResearchObservation")
                                      .required("kind", &R::kind)
                                      .required("progress", &R::progress)
                                      .required("jobs", &R::jobs)
                                      .required("waitBudgetSeconds", &R::wait_budget_seconds)
                                      .required("waitHint", &R::wait_hint);
  return description;
}

struct TerminalObservation {
  std::string terminal_intent;
  std::string command;
  std::string terminal_status;
};

const records::RecordDescription<TerminalObservation>& describe(records::Tag<TerminalObservation>) {
  using R = TerminalObservation;
  static const auto description = records::RecordDescription<R>("TerminalObservation")
                                      .required("terminalIntent", &R::terminal_intent)
                                      .required("command", &R::command)
                                      .required("terminalStatus", &R::terminal_status);
  return description;
}

struct McpObservation {
  std::string server;
  std::string server_name;
  std::string mcp_mode;
  std::string tool;
};

const records::RecordDescription<McpObservation>& describe(records::Tag<McpObservation>) {
  using R = McpObservation;
  static const auto description = records::RecordDescription<R>("McpObservation")
                                      .required("server", &R::server)
                                      .required("serverName", &R::server_name)
                                      .required("mcpMode", &R::mcp_mode)
                                      .required("tool", &R::tool);
  return description;
}

// The family of the kind; null for a name no tool answers to.
const tools::ToolFamily* family_of(ToolKind kind) { return tools::find_tool_family(kind); }

tools::ToolFaceStyle face_style(const tools::ToolFamily* family) {
  return family != nullptr ? family->face.style : tools::ToolFaceStyle::kPlain;
}

std::string research_wait_hint(const tools::ToolFace& face) {
  const std::uint64_t seconds = face.wait_budget_seconds;
  switch (face.wait_hint) {
    case tools::ToolWaitHint::kSeconds:
      return "Waiting up to " + std::to_string(seconds) + "s";
    case tools::ToolWaitHint::kMinutes: {
      const std::uint64_t rest = seconds % 60;
      return "Waiting up to " + std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
    }
    case tools::ToolWaitHint::kNone:
      break;
  }
  return {};
}

// The question, the query, then the texts of the queries and of the codebase understanding queries,
// each once whatever its case.
std::vector<std::string> research_queries(const ResearchFaceArguments& arguments) {
  std::vector<std::string> queries;
  std::unordered_set<std::string> seen;
  for (const std::optional<std::string>* text : {&arguments.question, &arguments.query}) {
    if (*text) push_unique_ignoring_case(queries, seen, **text);
  }
  for (const std::vector<std::string>* list : {&arguments.queries, &arguments.codebase_understanding_queries}) {
    for (const std::string& text : *list) push_unique_ignoring_case(queries, seen, text);
  }
  return queries;
}

// The observation of a research family's face: the family's (first) tool, the jobs, the wait.
ResearchObservation research_observation(const tools::ToolFamily& family, std::string_view call_id,
                                         const std::vector<std::string>& queries) {
  ResearchObservation observation;
  observation.kind = family.tools.empty() ? std::string() : std::string(family.tools.front().name);
  observation.jobs = tools::face_query_jobs(queries, std::string(call_id));
  observation.progress = tools::face_question_progress(observation.jobs);
  observation.wait_budget_seconds = family.face.wait_budget_seconds;
  observation.wait_hint = research_wait_hint(family.face);
  return observation;
}

TerminalObservation terminal_observation(const TerminalFaceArguments& arguments) {
  TerminalObservation observation;
  observation.terminal_intent =
      arguments.command.empty()
          ? std::string()
          : std::string(terminal::intent_text(terminal::classify_terminal_intent(arguments.command)));
  observation.command = arguments.command;
  observation.terminal_status = "running";
  return observation;
}

McpObservation mcp_observation(const McpFaceArguments& arguments) {
  McpObservation observation;
  observation.server = arguments.server;
  observation.server_name = arguments.server_name;
  observation.mcp_mode =
      arguments.tool.empty() || is_discover_word(arguments.tool) ? "discover" : "call";
  observation.tool = arguments.tool;
  return observation;
}

ToolCallFaceMetadata face_metadata(std::string_view call_id, std::string_view transport_name,
                                   std::string_view tool_name, std::string_view wire_kind,
                                   const std::optional<std::int64_t>& stream_index, bool file_edit,
                                   const tools::ToolDeclaration* named) {
  ToolCallFaceMetadata metadata;
  metadata.transport_provider_tool_call_id = std::string(call_id);
  metadata.provider_tool_call_id = std::string(call_id);
  metadata.wire_kind = std::string(wire_kind);
  if (transport_name != tool_name) {
    metadata.transport_tool_name = std::string(transport_name);
    metadata.streamed_semantic_tool_start = true;
  } else {
    metadata.streamed_tool_start = true;
  }
  metadata.stream_index = stream_index;
  if (file_edit) {
    metadata.micro_mutation = true;
    metadata.workspace_runtime = true;
    metadata.planned_mutation_flow = named != nullptr && named->face_plans_edits;
    metadata.ui_invocation_id = "mutation-invocation-" + std::string(call_id);
    metadata.mutation_flight_id = std::string(call_id);
  }
  return metadata;
}

// Parts of a repaint signature, and the items of a list part.
constexpr std::string_view kPartSeparator = "\x1e";
constexpr std::string_view kListSeparator = "\x1f";

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += kListSeparator;
    out += texts[i];
  }
  return out;
}

// The paths of a list of flight files, merged as a face lists them.
std::vector<std::string> file_paths(const std::vector<tools::EditFlightFile>& files) {
  tools::FacePathSource source;
  for (const tools::EditFlightFile& file : files) source.file_paths.push_back(file.path);
  std::vector<std::string> gathered;
  tools::gather_face_paths(source, gathered);
  std::vector<std::string> paths;
  tools::merge_face_paths(paths, gathered);
  return paths;
}

// The files a face shows, by the first source that names any: its edit flight, its files, its arguments
// (whose paths its summarised arguments keep as they are).
std::vector<std::string> shown_paths(const ToolCallFace& face, const tools::EditFlightFace* flight,
                                     const tools::FacePathSource& arguments) {
  if (flight != nullptr) {
    std::vector<std::string> paths = file_paths(flight->files);
    if (!paths.empty()) return paths;
  }
  std::vector<std::string> paths = file_paths(face.files);
  if (!paths.empty()) return paths;
  return tools::collect_face_paths(arguments);
}

// What the window tells two faces of one id apart by, from the face and what its observation shows.
std::string repaint_signature(const ToolCallFace& face, const tools::EditFlightFace* flight,
                              const tools::FacePathSource& arguments, const std::vector<std::string>& questions,
                              const std::vector<std::string>& mcp_target) {
  std::string signature = trimmed(face.name);
  signature += kPartSeparator;
  signature += trimmed(face.label);
  signature += kPartSeparator;
  signature += joined(shown_paths(face, flight, arguments));
  signature += kPartSeparator;
  signature += joined(questions);
  signature += kPartSeparator;
  signature += joined(mcp_target);
  return signature;
}

}  // namespace

const records::RecordDescription<ToolCallFaceMetadata>& describe(records::Tag<ToolCallFaceMetadata>) {
  using R = ToolCallFaceMetadata;
  static const auto description = records::RecordDescription<R>("ToolCallFaceMetadata")
                                      .required("transportProviderToolCallId", &R::transport_provider_tool_call_id)
                                      .required("providerToolCallId", &R::provider_tool_call_id)
                                      .required("wireKind", &R::wire_kind)
                                      .optional("transportToolName", &R::transport_tool_name)
                                      .omit_when_absent()
                                      .defaulted("streamedSemanticToolStart", &R::streamed_semantic_tool_start)
                                      .omit_when_empty()
                                      .defaulted("streamedToolStart", &R::streamed_tool_start)
                                      .omit_when_empty()
                                      .optional("streamIndex", &R::stream_index)
                                      .omit_when_absent()
                                      .optional("microMutation", &R::micro_mutation)
                                      .omit_when_absent()
                                      .optional("workspaceRuntime", &R::workspace_runtime)
                                      .omit_when_absent()
                                      .optional("plannedMutationFlow", &R::planned_mutation_flow)
                                      .omit_when_absent()
                                      .optional("uiInvocationId", &R::ui_invocation_id)
                                      .omit_when_absent()
                                      .optional("mutationFlightId", &R::mutation_flight_id)
                                      .omit_when_absent();
  return description;
}

const records::RecordDescription<ToolCallFace>& describe(records::Tag<ToolCallFace>) {
  using R = ToolCallFace;
  static const auto description = records::RecordDescription<R>("ToolCallFace")
                                      .required("id", &R::id)
                                      .required("type", &R::type)
                                      .required("kind", &R::kind)
                                      .required("wireKind", &R::wire_kind)
                                      .required("role", &R::role)
                                      .required("name", &R::name)
                                      .required("status", &R::status)
                                      .required("args", &R::args)
                                      .required("label", &R::label)
                                      .required("files", &R::files)
                                      .required("announce", &R::announce)
                                      .required("metadata", &R::metadata)
                                      .optional("observation", &R::observation)
                                      .omit_when_absent();
  return description;
}

ToolCallFace paint_tool_call_face(std::string_view call_id, std::string_view transport_name,
                                  std::string_view tool_name, Json arguments,
                                  const std::optional<std::int64_t>& stream_index, std::int64_t streamed_bytes) {
  const tools::AgentToolSpec* row = tools::lookup_tool_spec(tool_name);
  const ToolKind kind = row != nullptr ? row->kind : ToolKind::Reject;
  const std::string_view wire_kind = tools::wire_kind(kind);
  const tools::ToolFamily* family = family_of(kind);
  const tools::ToolFaceStyle style = face_style(family);
  const bool file_edit = style == tools::ToolFaceStyle::kFileEdit;

  ToolCallFace face;
  face.id = std::string(call_id);
  face.wire_kind = std::string(wire_kind);
  face.name = std::string(tool_name);
  // The tool the name is as written, not through another spelling.
  const tools::ToolDeclaration* named = tools::find_tool_declaration(tool_name);
  face.metadata = face_metadata(call_id, transport_name, tool_name, wire_kind, stream_index, file_edit, named);
  const auto path_source = records::read_loose_record<tools::FacePathSource>(arguments);
  std::optional<tools::EditFlightFace> flight;
  std::vector<std::string> questions;
  std::vector<std::string> mcp_target{std::string(), std::string(), std::string()};
  if (file_edit) {
    const std::vector<std::string> paths = tools::collect_face_paths(path_source);
    const std::uint64_t count = std::max<std::uint64_t>(paths.size(), 1);
    const bool creates = named != nullptr && named->face_creates_files;
    flight = tools::edit_flight_face(call_id, creates ? count : 0, creates ? 0 : count, paths, "running", 0,
                                     streamed_bytes);
    face.label = creates ? "Creating" : "Applying changes";
    face.files = flight->files;
    face.observation = records::to_json_value(tools::edit::EditReceiptObservation{.flight = *flight});
  } else if (style == tools::ToolFaceStyle::kResearch) {
    const std::vector<std::string> queries = research_queries(face_arguments<ResearchFaceArguments>(arguments));
    face.label = tools::tool_face_progress_label(kind, queries.size());
    const ResearchObservation observation = research_observation(*family, call_id, queries);
    for (const tools::ToolJobEntry& job : observation.jobs) questions.push_back(job.question);
    face.observation = records::to_json_value(observation);
  } else {
    face.label = tools::tool_face_progress_label(kind, 0);
    if (style == tools::ToolFaceStyle::kTerminalCommand) {
      face.observation = records::to_json_value(terminal_observation(face_arguments<TerminalFaceArguments>(arguments)));
    }
    if (style == tools::ToolFaceStyle::kMcpTarget) {
      const McpObservation observation = mcp_observation(face_arguments<McpFaceArguments>(arguments));
      mcp_target = {observation.server_name, observation.server, observation.tool};
      face.observation = records::to_json_value(observation);
    }
  }
  face.repaint_signature =
      repaint_signature(face, flight ? &*flight : nullptr, path_source, questions, mcp_target);
  // Last, as it takes the arguments' members.
  face.args = summarize_face_args(std::move(arguments));
  return face;
}

}  // namespace quorvex::turn
