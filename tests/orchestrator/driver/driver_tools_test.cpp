#include "orchestrator/driver/driver_tools.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorvex::orchestrator {
namespace {

// The six definitions as the model sees them, written by hand from the tools' texts.
const char* const kAllTools = R"([
{"type":"function","function":{"name":"files_to_pass_coding_agent_this_turn",
 "description":"Next mutation for the coding agent. Sets CURRENT VERSIONS this turn: existing_files_to_edit (already on disk) then new_files_to_create (architecture writes each missing path empty so it exists, then seats it last). Paths not listed are dropped. Both lists empty clears CURRENT VERSIONS. Sends instructions_to_coding_agent_this_turn as prose guidance. You do not write code. Call once this turn. If no mutations remain and Outcome Intent is delivered, call mark_outcome_as_fully_delivered only.",
 "parameters":{"type":"object","additionalProperties":false,
  "required":["existing_files_to_edit","new_files_to_create","instructions_to_coding_agent_this_turn"],
  "properties":{
   "existing_files_to_edit":{"type":"array","minItems":0,"items":{"type":"string"},"description":"Workspace-relative paths already on disk to seat first in CURRENT VERSIONS (map form /src/... or src/...)."},
   "new_files_to_create":{"type":"array","minItems":0,"items":{"type":"string"},"description":"Exact new workspace-relative paths the coding agent should work in. Architecture writes each missing path as an empty file, then seats them last in CURRENT VERSIONS so they do not break the prompt-cache prefix."},
   "instructions_to_coding_agent_this_turn":{"type":"string","minLength":1,"description":"Prose guidance for the coding agent: the next mutation in those files. You do not write code. Required. Do not put this in the default content field."}}}}},
{"type":"function","function":{"name":"inspect_file",
 "description":"Seal known paths into CURRENT VERSIONS one page at a time (not multi-file research). Same path again appends the next page until FILE COMPLETE. Skip paths already complete. Private prep; does not message coding.",
 "parameters":{"type":"object","additionalProperties":false,"required":["paths"],
  "properties":{"paths":{"type":"array","minItems":1,"items":{"type":"string"},"description":"Workspace-relative paths to read and seal (map form /src/... or src/...)."}}}}},
{"type":"function","function":{"name":"search_repo",
 "description":"Search the workspace for literal strings (filename fragments, symbols, phrases). Returns a locator map. Use for quick discovery before inspect_file, not for answering open research questions across many files. Private prep; does not message coding.",
 "parameters":{"type":"object","additionalProperties":false,"required":["queries"],
  "properties":{"queries":{"type":"array","minItems":1,"items":{"type":"string"},"description":"Literal strings to search the repo for."}}}}},
{"type":"function","function":{"name":"research_codebase",
 "description":"Answer specific workspace questions via parallel WorkspaceResearchAgents. Each string in codebase_understanding_queries is one agent brief. Agents run in parallel and return answers together. Use when a question needs multi-file research (roughly 3+ files), not for looking up a couple known paths (use inspect_file / search_repo for that). Private prep; does not message coding. Holds until reports are ready.",
 "parameters":{"type":"object","additionalProperties":false,"required":["codebase_understanding_queries"],
  "properties":{"codebase_understanding_queries":{"type":"array","minItems":1,"maxItems":5,"items":{"type":"string","minLength":1},"description":"One specific workspace question per WorkspaceResearchAgent (parallel). Answers return together."}}}}},
{"type":"function","function":{"name":"mark_outcome_as_fully_delivered",
 "description":"Mark the Outcome Intent as fully delivered. Does not message coding. Invalid in the same turn as files_to_pass_coding_agent_this_turn; that handoff wins and this close is ignored.",
 "parameters":{"type":"object","additionalProperties":false,"required":["summary"],
  "properties":{"summary":{"type":"string","description":"What was delivered."}}}}},
{"type":"function","function":{"name":"blocked",
 "description":"Need a human decision; kills the entire job. Does not message coding. Invalid in the same turn as files_to_pass_coding_agent_this_turn; that handoff wins and blocked is ignored.",
 "parameters":{"type":"object","additionalProperties":false,"required":["summary","blocker"],
  "properties":{"summary":{"type":"string","description":"Short status for the receipt."},"blocker":{"type":"string","description":"What human decision is required."}}}}}
])";

TEST(DriverToolsTest, OffersSixToolsWithReadToolsAndThreeWithout) {
  const std::vector<Json> all = Json::parse(kAllTools).get<std::vector<Json>>();
  EXPECT_EQ(build_orchestrator_tool_schemas(true), all);
  EXPECT_EQ(build_orchestrator_tool_schemas(false), (std::vector<Json>{all[0], all[4], all[5]}));
}

TEST(DriverToolsTest, DefinitionsAreWrittenWithTheirKeysInByteOrder) {
  const std::vector<Json> tools = build_orchestrator_tool_schemas(false);
  EXPECT_EQ(tools[2].dump(),
            R"({"function":{"description":"Need a human decision; kills the entire job. Does not message coding. )"
            R"(Invalid in the same turn as files_to_pass_coding_agent_this_turn; that handoff wins and blocked is )"
            R"(ignored.","name":"blocked","parameters":{"additionalProperties":false,"properties":{"blocker":)"
            R"({"description":"What human decision is required.","type":"string"},"summary":{"description":)"
            R"("Short status for the receipt.","type":"string"}},"required":["summary","blocker"],"type":"object"}},)"
            R"("type":"function"})");
  // The same on every wake.
  EXPECT_EQ(build_orchestrator_tool_schemas(true), build_orchestrator_tool_schemas(true));
}

TEST(DriverToolsTest, FunctionToolDefinitionWrapsTheParameters) {
  EXPECT_EQ(function_tool_definition("t", "d", Json{{"type", "object"}}).dump(),
            R"({"function":{"description":"d","name":"t","parameters":{"type":"object"}},"type":"function"})");
}

TEST(DriverToolsTest, NamePredicatesTrimAndCompareExactly) {
  struct Case {
    const char* name;
    bool wake;
    bool read;
    bool close;
    const char* canonical;
  };
  const Case cases[] = {
      {"files_to_pass_coding_agent_this_turn", true, false, false, "files_to_pass_coding_agent_this_turn"},
      {"inspect_file", true, true, false, "inspect_file"},
      {"search_repo", true, true, false, "search_repo"},
      {" research_codebase\t", true, true, false, "research.codebase"},
      {"research.codebase", true, true, false, "research.codebase"},
      {"Research_codebase", false, false, false, "Research_codebase"},
      {"research-codebase", false, false, false, "research-codebase"},
      {"blocked", false, false, true, "blocked"},
      {" mark_outcome_as_fully_delivered ", false, false, true, "mark_outcome_as_fully_delivered"},
      {"Blocked", false, false, false, "Blocked"},
      {"", false, false, false, ""},
      {"   ", false, false, false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_wake_tool_name(c.name), c.wake) << "'" << c.name << "'";
    EXPECT_EQ(is_wake_read_tool_name(c.name), c.read) << "'" << c.name << "'";
    EXPECT_EQ(is_close_tool_name(c.name), c.close) << "'" << c.name << "'";
    EXPECT_EQ(canonical_research_tool_name(c.name), c.canonical) << "'" << c.name << "'";
  }
}

}  // namespace
}  // namespace quorvex::orchestrator
