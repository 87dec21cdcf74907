#include "agent/catalogue/tool_offer_filter.h"

#include "support/text.h"

namespace quorvex::tools {

namespace {

bool runs_locally(std::string_view runtime) { return runtime == "local" || runtime == "desktop"; }

}  // namespace

bool tool_offered(std::string_view name, const ToolOfferSettings& s, const ToolOfferFlags& f) {
  const std::string_view runtime = trim_white_space(s.runtime);
  const bool open = !f.restricted;
  if (name == "mcp_call") return s.mcp_gate && open;
  if (name == "browser_nav" || name == "browser_view" || name == "browser_interact") {
    return s.house_browser && f.browser_ready && s.browser_gate;
  }
  if (name == "browser_webmcp") return s.house_browser && f.browser_ready && s.browser_gate && f.webmcp_ready;
  if (name == "browser_inspect_page") return s.house_browser && s.browser_gate;
  if (name == "terminal_run") return s.workspace_gate && runtime != "browser" && runtime != "kestrevo";
  if (name == "terminal_stop") return s.workspace_gate && f.terminal_stop_ready;
  if (name == "terminal_send") return s.workspace_gate && f.terminal_send_ready;
  if (name == "research_web") return s.research_gate && open;
  if (name == "research_codebase") return s.workspace_gate && open;
  if (name == "workspace_query" || name == "workspace_read_files" || name == "files_create_new") {
    return s.workspace_gate;
  }
  if (name == "files_make_edits") return s.workspace_gate && f.edits_ready;
  if (name == "user_ask_question") return open;
  if (name == "user_snippets_stash" || name == "user_snippets_search") {
    return s.house_snippets && runs_locally(runtime) && open;
  }
  if (name == "glimmerod_analyze")
    return s.workspace_gate && s.analysis_gate && runs_locally(runtime) && open;
  if (name == "user_explain_with_whiteboard") return s.research_gate && s.house_whiteboard && open;
  return false;
}

bool keep_unlisted(const std::optional<std::string>& name, const std::set<std::string, std::less<>>& listed) {
  return !name || !listed.contains(*name);
}

}  // namespace quorvex::tools
