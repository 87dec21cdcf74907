#include "agent/core/agent_tool_registry.h"

#include <array>

#include "support/text.h"

namespace quorvex::tools {
namespace {

using Names = std::string_view;

constexpr Names kReadFilesAliases[] = {
    "workspace.read_files", "workspace.read_file", "workspace_read_file", "vovovedi.inspect_file",
    "vovovedi_inspect_file", "inspect_file", "read_file", "read_files", "read", "files.read_files",
    "files_read_files"};
constexpr Names kQueryAliases[] = {"workspace.query",  "vovovedi.query",      "vovovedi_query",
                                   "query",            "vovovedi.find_files", "vovovedi.search_text"};
constexpr Names kTerminalRunAliases[] = {"terminal.run", "terminal_command", "run_terminal", "workspace.command.run"};
constexpr Names kTerminalSendAliases[] = {"terminal.send"};
constexpr Names kTerminalStopAliases[] = {"terminal.stop"};
constexpr Names kBrowserInspectAliases[] = {"browser.inspect_page", "browser.navigate", "browser_navigate",
                                            "inspect_page",         "browse_page",      "inspect",
                                            "navigate"};
constexpr Names kBrowserInteractAliases[] = {"browser.click", "browser_click", "browser.type", "browser_type"};
constexpr Names kBrowserViewAliases[] = {"browser.scroll",     "browser_scroll", "browser.screenshot",
                                         "browser_screenshot", "browser.wait",   "browser_wait"};
constexpr Names kBrowserNavAliases[] = {"browser.read_url", "browser_read_url",   "browser.go_back",
                                        "browser_go_back",  "browser.go_forward", "browser_go_forward"};
constexpr Names kBrowserWebMcpAliases[] = {"browser.webmcp"};
constexpr Names kResearchCodebaseAliases[] = {"research.codebase"};
constexpr Names kAnalysisAliases[] = {"glimmerod.analyze"};
constexpr Names kResearchWebAliases[] = {"research.web", "web.research", "web_research"};
constexpr Names kCreateAliases[] = {"files.create_new", "newfile.create", "micro_mutation.create_file", "file.create",
                                    "create_file"};
constexpr Names kMakeEditsAliases[] = {"files.make_edits",
                                       "micro_mutation.begin",
                                       "micro_mutation.apply",
                                       "micro_mutation.apply_remaining",
                                       "micro_mutation.replace_block",
                                       "micro_mutation.remove_block",
                                       "micro_mutation.replace_full_file",
                                       "edit_block_ids",
                                       "edit_block_id",
                                       "edit_block",
                                       "edit_blocks",
                                       "block_id",
                                       "block_ids",
                                       "file.edit"};
constexpr Names kPrependAppendAliases[] = {"files.prepend_or_append_to_exact_match_text",
                                           "edit.prepend_to_block",
                                           "edit.append_to_block",
                                           "micro_mutation.insert_before_block",
                                           "micro_mutation.insert_after_block",
                                           "prepend_to_block",
                                           "append_to_block",
                                           "prepend_block",
                                           "append_block",
                                           "edit_prepend_to_block",
                                           "edit_append_to_block"};
constexpr Names kSkillAliases[] = {"skill.use"};
constexpr Names kWhiteboardAliases[] = {"user.explain_with_whiteboard", "explain_with_whiteboard"};
constexpr Names kAskAliases[] = {"user.ask_question", "ask_question"};
constexpr Names kMcpAliases[] = {"mcp.call", "mcp.use", "mcp.search"};
constexpr Names kStashAliases[] = {"user.snippets.stash", "UserTools.snippets.stash", "UserTools_snippets_stash",
                                   "housetools.user.stash_snippet"};
constexpr Names kSearchAliases[] = {"user.snippets.search", "UserTools.snippets.search", "UserTools_snippets_search",
                                    "housetools.user.search_snippets", "housetools.user.read_snippet"};

const std::array<AgentToolSpec, 22> kRegistry{{
    {"workspace_read_files", "Read exact workspace file paths. Seats full file content on the tool result by path.",
     kReadFilesAliases, ToolKind::ReadFiles},
    {"workspace_query",
     "Rank workspace files for natural keywords (names, symbols, path stems, concerns).\n"
     "Returns a short BEST MATCHES path list. Prefer LIKELY RELEVANT paths when they already cover the hunt.\n"
     "Use workspace_read_files to load file bodies.",
     kQueryAliases, ToolKind::Query},
    {"terminal_run",
     "Run a terminal command in the workspace. Native PTY \u2014 real shell, builds, tests, dev servers. "
     "Long-running commands background automatically.",
     kTerminalRunAliases, ToolKind::Terminal},
    {"terminal_send",
     "Send input to a live terminal that is blocked for input. Omit session_id when one session is live. When "
     "several are live, pass the TERMINAL STATUS board slot.",
     kTerminalSendAliases, ToolKind::TerminalControl},
    {"terminal_stop",
     "Stop a live terminal. Omit session_id when one session is live. When several are live, pass the TERMINAL "
     "STATUS board slot.",
     kTerminalStopAliases, ToolKind::TerminalControl},
    {"browser_inspect_page",
     "Open a URL in the agent browser. Architecture seats the live browser section (page text + structure + [e#] "
     "refs) and the browser_interact / browser_view / browser_nav tools. The tab auto-releases after a few idle "
     "non-browser turns. The receipt confirms success + screenshot; page data lives in the live section. It opens "
     "web addresses, and files only inside this chat's folders (never a hidden one, nor Quorvex's own); other "
     "files and the browser's internal pages (chrome:, view-source:, devtools: ...) are refused.",
     kBrowserInspectAliases, ToolKind::Browser},
    {"browser_interact",
     "Act on a control in the live working browser tab by [e#] ref. Only available once browser_inspect_page opened "
     "a tab \u2014 architecture seats this tool only when a tab is loaded.\n\nActions:\n- click: click a control by "
     "live [e#] ref (e.g. e7). CSS selector escape hatch via target.\n- type: fill a control by live [e#] ref. "
     "submit: true presses Enter after typing.",
     kBrowserInteractAliases, ToolKind::Browser},
    {"browser_view",
     "Viewport ops on the live working browser tab. Only available once browser_inspect_page opened a tab \u2014 "
     "architecture seats this tool only when a tab is loaded.\n\nActions:\n- scroll: window scroll by amount_px "
     "(default 600), or scrollIntoView a CSS selector.\n- screenshot: capture the working tab. full_page captures "
     "the whole scrollable page.\n- wait: sleep seconds (0\u201310, default 1) for settle.",
     kBrowserViewAliases, ToolKind::Browser},
    {"browser_nav",
     "Read or move history on the live working browser tab. Only available once browser_inspect_page opened a tab "
     "\u2014 architecture seats this tool only when a tab is loaded. No args.\n\nActions:\n- read_url: read the "
     "working tab's current URL + title (cheap typed state check).\n- go_back / go_forward: history.back() / "
     "history.forward() on the working tab.",
     kBrowserNavAliases, ToolKind::Browser},
    {"browser_webmcp",
     "Call a WebMCP tool registered on the live page (document.modelContext). Architecture seats this only when the "
     "page has tools \u2014 they are listed in the live browser section. Pass the exact tool name and a JSON "
     "arguments object matching that tool's input schema. Not mcp.call: these run in the tab, not on a remote MCP "
     "server.",
     kBrowserWebMcpAliases, ToolKind::Browser},
    {"research_codebase",
     "Research this codebase. Returns a repo-aware brief for codebase questions, architecture discovery, and "
     "dependency understanding.",
     kResearchCodebaseAliases, ToolKind::CodebaseResearch},
    {"glimmerod_analyze", "Analyze the codebase and return a structured overview (file count, architecture summary).",
     kAnalysisAliases, ToolKind::Analysis},
    {"research_web",
     "Search the public web in one round. Architecture searches DuckDuckGo for your lookups, opens the top pages, "
     "and returns one grounded brief. Use for current facts, docs, package/tooling truth, or source-backed writing. "
     "Deep multi-file workspace questions use research_codebase, not this tool. This tool is research_web.",
     kResearchWebAliases, ToolKind::WebResearch},
    {"files_create_new", "Create a new file with full content at an exact workspace-relative path.", kCreateAliases,
     ToolKind::Edit},
    {"files_make_edits",
     "Apply exact-text edit triples to workspace files, applied in order. Use the smallest unique span to change. "
     "Use \"\" replacement to delete the matched span. Optional previous_file_reads_no_longer_needed lists prior "
     "read paths this edit makes unnecessary \u2014 those FILE seats drop on the rewake.",
     kMakeEditsAliases, ToolKind::Edit},
    {"files_prepend_or_append_to_exact_match_text",
     "Insert text immediately before or after an exact substring already in a workspace file. prepend = before, "
     "append = after.",
     kPrependAppendAliases, ToolKind::Edit},
    {"skill_use",
     "Load a skill into this thread only when you need it. Create or edit skills as markdown files in the skills "
     "folder via terminal.",
     kSkillAliases, ToolKind::Skill},
    {"user_explain_with_whiteboard",
     "Generate an explanation using a whiteboard that opens to the right of the chat for the user. Send 1 - 8 "
     "'scenes' describing what you'd like drawn in each. The system will draw and display them. Use when "
     "appropriate for explanation format or when requested by the user.",
     kWhiteboardAliases, ToolKind::Whiteboard},
    {"user_ask_question",
     "Ask the user a structured multiple-choice question when you hit a real decision fork you cannot resolve from "
     "context or defaults. Use instead of listing options in chat. Each question needs at least 2 options; put your "
     "recommendation first with (Recommended). Do not use for things you can answer from the workspace.",
     kAskAliases, ToolKind::Ask},
    {"mcp_call",
     "Call a tool on a configured MCP server. Pass the server id and tool name plus a JSON arguments object.",
     kMcpAliases, ToolKind::Mcp},
    {"user_snippets_stash", "Stash a reusable snippet into the user's snippet library.", kStashAliases,
     ToolKind::Snippet},
    {"user_snippets_search", "Search the user's snippet library for reusable snippets.", kSearchAliases,
     ToolKind::Snippet},
}};

// Labels per kind: done, failed, stopped, in progress.
struct KindLabels {
  std::string_view wire_kind, done, failed, stopped, progress;
};

constexpr std::array<KindLabels, 15> kKindLabels{{
    {"mutation", "Applied", "Apply failed", "Apply stopped", "Applying changes"},
    {"inspect", "Inspected", "Inspect failed", "Inspect stopped", "Inspecting"},
    {"terminal", "Terminal", "Terminal failed", "Terminal stopped", "Terminal"},
    {"terminal_control", "Terminal", "Terminal failed", "Terminal stopped", "Terminal"},
    {"query", "Searched", "Search failed", "Search stopped", "Searching"},
    {"research", "Web search", "Web search failed", "Web search stopped", "Web search"},
    {"workspace_research", "Workspace research", "Research failed", "Research stopped", "Workspace research"},
    {"rerireda", "Glimmerod complete", "Glimmerod failed", "Glimmerod stopped", "Glimmerod"},
    {"whiteboard", "Whiteboard", "Whiteboard failed", "Whiteboard stopped", "Whiteboard"},
    {"ask", "Answered Question", "Ask failed", "Ask stopped", "Ask Question"},
    {"mcp", "MCP Call", "MCP Call failed", "MCP Call stopped", "MCP Call"},
    {"snippet", "Snippets", "Snippet failed", "Snippet stopped", "Snippets"},
    {"browser", "Agent Browser", "Agent Browser failed", "Agent Browser stopped", "Agent Browser"},
    {"skill", "Skill", "Skill failed", "Skill stopped", "Skill"},
    {"reject", "Working", "Failed", "Stopped", "Working"},
}};

const KindLabels& labels_of(ToolKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return kKindLabels[index < kKindLabels.size() ? index : kKindLabels.size() - 1];
}

bool equals_ascii_case_insensitive(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

std::span<const AgentToolSpec> agent_tool_registry() { return kRegistry; }

const AgentToolSpec* find_tool_spec(std::string_view name) {
  for (const AgentToolSpec& row : kRegistry) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

const AgentToolSpec* lookup_tool_spec(std::string_view name) {
  const std::string_view trimmed_name = trim_white_space(name);
  if (trimmed_name.empty()) return nullptr;
  if (const AgentToolSpec* row = find_tool_spec(trimmed_name)) return row;
  if (trimmed_name.find('.') != std::string_view::npos) {
    std::string underscored(trimmed_name);
    for (char& c : underscored) {
      if (c == '.') c = '_';
    }
    if (const AgentToolSpec* row = find_tool_spec(underscored)) return row;
  }
  for (const AgentToolSpec& row : kRegistry) {
    for (std::string_view alias : row.aliases) {
      if (alias == trimmed_name) return &row;
    }
  }
  return nullptr;
}

std::optional<std::string> canonical_tool_wire_name(std::string_view name) {
  const AgentToolSpec* row = lookup_tool_spec(name);
  if (row == nullptr) return std::nullopt;
  return std::string(row->name);
}

std::string wire_tool_name_or_raw(std::string_view name) {
  if (const AgentToolSpec* row = lookup_tool_spec(name)) return std::string(row->name);
  return trimmed(name);
}

ToolKind tool_kind_of_name(std::string_view name) {
  const AgentToolSpec* row = lookup_tool_spec(name);
  return row == nullptr ? ToolKind::Reject : row->kind;
}

std::string_view wire_kind(ToolKind kind) { return labels_of(kind).wire_kind; }

bool is_browser_tool(std::string_view name) { return tool_kind_of_name(name) == ToolKind::Browser; }

std::string_view offering_tool_name(std::string_view canonical) {
  return canonical == "files_prepend_or_append_to_exact_match_text" ? std::string_view("files_make_edits") : canonical;
}

std::string tool_kind_done_label(ToolKind kind) { return std::string(labels_of(kind).done); }

std::string tool_kind_failure_label(ToolKind kind, std::string_view error) {
  const KindLabels& labels = labels_of(kind);
  const bool stopped = equals_ascii_case_insensitive(trim_white_space(error), "cancelled");
  return std::string(stopped ? labels.stopped : labels.failed);
}

std::string tool_kind_progress_label(ToolKind kind, std::size_t count) {
  std::string label(labels_of(kind).progress);
  if ((kind == ToolKind::WebResearch || kind == ToolKind::CodebaseResearch) && count > 1) {
    label += " \u00b7 " + std::to_string(count);
  }
  return label;
}

bool round_has_workspace_lookup(std::span<const ToolCall> calls) {
  constexpr std::array<std::string_view, 5> kLookupNames{"workspace_query", "workspace.query", "workspace_read_files",
                                                         "workspace.read_files", "workspace.read_file"};
  for (const ToolCall& call : calls) {
    const std::string_view name = trim_white_space(call.name);
    for (std::string_view lookup : kLookupNames) {
      if (name == lookup) return true;
    }
    if (name.starts_with("vovovedi.") || name.starts_with("vovovedi_")) return true;
  }
  return false;
}

}  // namespace quorvex::tools
