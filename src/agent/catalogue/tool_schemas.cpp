#include "agent/catalogue/tool_schemas.h"

#include <array>
#include <utility>

#include "agent/tools/mcp/mcp_call_input.h"
#include "agent/tools/analysis/analysis_input.h"
#include "agent/tools/ask/ask_input.h"
#include "agent/tools/browser/browser_input.h"
#include "agent/tools/codebase_research/codebase_research_input.h"
#include "agent/tools/edit/edit_input.h"
#include "agent/tools/read_files/read_files_input.h"
#include "agent/tools/skills/skill_use_input.h"
#include "agent/tools/snippets/snippets_input.h"
#include "agent/tools/terminal/terminal_input.h"
#include "agent/tools/web_research/web_research_input.h"
#include "agent/tools/whiteboard/whiteboard_input.h"
#include "agent/tools/workspace_query/workspace_query_input.h"
#include "records/json_schema.h"

namespace quorvex::tools {
namespace {

Json mcp_call_schema_without_servers() { return mcp_server_id_schema({}); }

// The schema the record engine writes from an input record's description.
template <class Input>
Json generated_schema() {
  return records::json_schema(describe(records::Tag<Input>{}));
}

using SchemaBuilder = Json (*)();

constexpr std::array<std::pair<std::string_view, SchemaBuilder>, 22> kSchemaBuilders{{
    {"workspace_read_files", &generated_schema<ReadFilesInput>},
    {"workspace_query", &generated_schema<WorkspaceQueryInput>},
    {"terminal_run", &generated_schema<TerminalRunInput>},
    {"terminal_send", &generated_schema<TerminalSendOffer>},
    {"terminal_stop", &generated_schema<TerminalStopOffer>},
    {"browser_inspect_page", &browser_inspect_page_schema},
    {"browser_interact", &browser_interact_schema},
    {"browser_view", &browser_view_schema},
    {"browser_nav", &browser_nav_schema},
    {"browser_webmcp", &browser_webmcp_schema},
    {"research_codebase", &generated_schema<CodebaseResearchOffer>},
    {"glimmerod_analyze", &generated_schema<AnalysisInput>},
    {"research_web", &generated_schema<WebResearchOffer>},
    {"files_create_new", &file_create_schema},
    {"files_make_edits", &file_edits_schema},
    {"files_prepend_or_append_to_exact_match_text", &file_insert_schema},
    {"skill_use", &generated_schema<SkillUseInput>},
    {"user_explain_with_whiteboard", &generated_schema<WhiteboardOffer>},
    {"user_ask_question", &ask_schema},
    {"mcp_call", &mcp_call_schema_without_servers},
    {"user_snippets_stash", &generated_schema<SnippetStashInput>},
    {"user_snippets_search", &generated_schema<SnippetSearchInput>},
}};

}  // namespace

std::optional<Json> build_tool_schemas(std::string_view wire_name) {
  for (const auto& [name, build] : kSchemaBuilders) {
    if (name == wire_name) return build();
  }
  return std::nullopt;
}

}  // namespace quorvex::tools
