#include "orchestrator/driver/driver_tools.h"

#include "support/text.h"

namespace quorvex::orchestrator {
namespace {

Json string_list(int min_items) { return {{"type", "array"}, {"minItems", min_items}, {"items", {{"type", "string"}}}}; }

Json described(Json schema, std::string_view description) {
  schema["description"] = std::string(description);
  return schema;
}

Json object_schema(Json properties, std::vector<std::string> required) {
  return {{"type", "object"},
          {"additionalProperties", false},
          {"required", std::move(required)},
          {"properties", std::move(properties)}};
}

Json text_schema(std::string_view description) { return described({{"type", "string"}}, description); }

Json hand_off_tool() {
  Json instructions = {{"type", "string"}, {"minLength", 1}};
  return function_tool_definition(
      "files_to_pass_coding_agent_this_turn",
      "Next mutation for the coding agent. Sets CURRENT VERSIONS this turn: existing_files_to_edit (already on disk) "
      "then new_files_to_create (architecture writes each missing path empty so it exists, then seats it last). Paths "
      "not listed are dropped. Both lists empty clears CURRENT VERSIONS. Sends instructions_to_coding_agent_this_turn "
      "as prose guidance. You do not write code. Call once this turn. If no mutations remain and Outcome Intent is "
      "delivered, call mark_outcome_as_fully_delivered only.",
      object_schema(
          {{"existing_files_to_edit",
            described(string_list(0), "Workspace-relative paths already on disk to seat first in CURRENT VERSIONS "
                                      "(map form /src/... or src/...).")},
           {"new_files_to_create",
            described(string_list(0),
                      "Exact new workspace-relative paths the coding agent should work in. Architecture writes each "
                      "missing path as an empty file, then seats them last in CURRENT VERSIONS so they do not break "
                      "the prompt-cache prefix.")},
           {"instructions_to_coding_agent_this_turn",
            described(std::move(instructions),
                      "Prose guidance for the coding agent: the next mutation in those files. You do not write code. "
                      "Required. Do not put this in the default content field.")}},
          {"existing_files_to_edit", "new_files_to_create", "instructions_to_coding_agent_this_turn"}));
}

Json inspect_file_tool() {
  return function_tool_definition(
      "inspect_file",
      "Seal known paths into CURRENT VERSIONS one page at a time (not multi-file research). Same path again appends "
      "the next page until FILE COMPLETE. Skip paths already complete. Private prep; does not message coding.",
      object_schema({{"paths", described(string_list(1), "Workspace-relative paths to read and seal (map form "
                                                         "/src/... or src/...).")}},
                    {"paths"}));
}

Json search_repo_tool() {
  return function_tool_definition(
      "search_repo",
      "Search the workspace for literal strings (filename fragments, symbols, phrases). Returns a locator map. Use for "
      "quick discovery before inspect_file, not for answering open research questions across many files. Private "
      "prep; does not message coding.",
      object_schema({{"queries", described(string_list(1), "Literal strings to search the repo for.")}}, {"queries"}));
}

Json research_codebase_tool() {
  Json queries = {{"type", "array"},
                  {"minItems", 1},
                  {"maxItems", 5},
                  {"items", {{"type", "string"}, {"minLength", 1}}}};
  return function_tool_definition(
      "research_codebase",
      "Answer specific workspace questions via parallel WorkspaceResearchAgents. Each string in "
      "codebase_understanding_queries is one agent brief. Agents run in parallel and return answers together. Use "
      "when a question needs multi-file research (roughly 3+ files), not for looking up a couple known paths (use "
      "inspect_file / search_repo for that). Private prep; does not message coding. Holds until reports are ready.",
      object_schema({{"codebase_understanding_queries",
                      described(std::move(queries), "One specific workspace question per WorkspaceResearchAgent "
                                                    "(parallel). Answers return together.")}},
                    {"codebase_understanding_queries"}));
}

Json mark_delivered_tool() {
  return function_tool_definition(
      "mark_outcome_as_fully_delivered",
      "Mark the Outcome Intent as fully delivered. Does not message coding. Invalid in the same turn as "
      "files_to_pass_coding_agent_this_turn; that handoff wins and this close is ignored.",
      object_schema({{"summary", text_schema("What was delivered.")}}, {"summary"}));
}

Json blocked_tool() {
  return function_tool_definition(
      "blocked",
      "Need a human decision; kills the entire job. Does not message coding. Invalid in the same turn as "
      "files_to_pass_coding_agent_this_turn; that handoff wins and blocked is ignored.",
      object_schema({{"summary", text_schema("Short status for the receipt.")},
                     {"blocker", text_schema("What human decision is required.")}},
                    {"summary", "blocker"}));
}

}  // namespace

Json function_tool_definition(std::string_view name, std::string_view description, Json parameters) {
  return {{"type", "function"},
          {"function",
           {{"name", std::string(name)}, {"description", std::string(description)}, {"parameters", std::move(parameters)}}}};
}

std::vector<Json> build_orchestrator_tool_schemas(bool include_read_tools) {
  std::vector<Json> tools;
  tools.push_back(hand_off_tool());
  if (include_read_tools) {
    tools.push_back(inspect_file_tool());
    tools.push_back(search_repo_tool());
    tools.push_back(research_codebase_tool());
  }
  tools.push_back(mark_delivered_tool());
  tools.push_back(blocked_tool());
  return tools;
}

std::string canonical_research_tool_name(std::string_view name) {
  const std::string_view trimmed_name = trim_white_space(name);
  if (trimmed_name == "research_codebase" || trimmed_name == "research.codebase") return "research.codebase";
  return std::string(trimmed_name);
}

bool is_wake_read_tool_name(std::string_view name) {
  const std::string_view trimmed_name = trim_white_space(name);
  return trimmed_name == "search_repo" || trimmed_name == "inspect_file" ||
         trimmed_name == "research_codebase" || trimmed_name == "research.codebase";
}

bool is_wake_tool_name(std::string_view name) {
  return is_wake_read_tool_name(name) || trim_white_space(name) == "files_to_pass_coding_agent_this_turn";
}

bool is_close_tool_name(std::string_view name) {
  const std::string_view trimmed_name = trim_white_space(name);
  return trimmed_name == "blocked" || trimmed_name == "mark_outcome_as_fully_delivered";
}

}  // namespace quorvex::orchestrator
