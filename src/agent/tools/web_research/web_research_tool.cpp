#include "agent/tools/web_research/web_research_tool.h"

#include <string>

#include "agent/core/fired_tool_call.h"
#include "agent/core/read_in_answer.h"
#include "agent/core/tool_wire_text.h"
#include "agent/research/web/web_lookups.h"
#include "agent/tools/shared/research_result/research_receipt_lines.h"
#include "agent/tools/web_research/web_research_arm.h"
#include "agent/tools/web_research/web_research_input.h"

namespace quorvex::tools {
namespace {

FiredToolCall web_research_restated_call(const ToolResult& result, const std::string& name) {
  return {fired_name_or(name, "research_web"), mint_wire_arguments(Json{{"queries", research_query_list(result)}}),
          false};
}

// The description offered quotes the lookup limit.
std::string offered_description() {
  return "Search the public web in one round. Architecture searches DuckDuckGo for your lookups (up to " +
         std::to_string(kMaxWebLookups) +
         "), opens the top pages, and returns one grounded brief. Use for current facts, docs, "
         "package/tooling "
         "truth, or source-backed writing. Deep multi-file workspace questions use research_codebase, not "
         "this "
         "tool. This tool is research_web.";
}

constexpr std::string_view kResearchWebAliases[] = {"research.web", "web.research", "web_research"};

// Offered when web research is available and the turn is not restricted.
bool web_research_offered_for_research(const ToolOfferSettings& s, const ToolOfferFlags& f) {
  return s.research_gate && !f.restricted;
}

// A first round that searches the web by one of these names as written opens with its own line.
constexpr std::string_view kSearchSpellings[] = {"research_web", "research.web", "prose.search"};

constexpr ToolDeclaration kWebResearchTools[] = {
    {.name = "research_web",
     .description =
         "Search the public web in one round. Architecture searches DuckDuckGo for your lookups, opens the top pages, "
         "and returns one grounded brief. Use for current facts, docs, package/tooling truth, or source-backed "
         "writing. "
         "Deep multi-file workspace questions use research_codebase, not this tool. This tool is research_web.",
     .aliases = kResearchWebAliases,
     .schema = &input_schema<WebResearchInput>,
     .fills_input = &input_fills<WebResearchInput>,
     .offered_description = &offered_description,
     .offered = &web_research_offered_for_research},
};

}  // namespace

const ToolFamily& web_research_tool_family() {
  static const ToolFamily family{
      .kind = ToolKind::WebResearch,
      .labels = {"research", "Web search", "Web search failed", "Web search stopped", "Web search", true},
      .tools = kWebResearchTools,
      .arm = &one_call_arm<&run_web_research>,
      .needs_folder = false,
      .leaves_workspace_unchanged = true,
      .batching = ToolBatching::kOneCall,
      .face = {ToolFaceStyle::kResearch, 60, ToolWaitHint::kSeconds},
      .restated_call = &web_research_restated_call,
      .receipt_lines = &research_receipt_lines,
      .round_opening = {.spellings = kSearchSpellings, .line = "Let me do a search..."},
      .message_carries_content = true,
      .failure_heading = "Web research failed.",
      .read_in_answer = &read_in_answer_of<ResearchReceiptResult>};
  return family;
}

}  // namespace quorvex::tools
