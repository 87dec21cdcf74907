#pragma once
// The two side calls of a codebase research: the hunt, which asks the model for search keywords
// and the workspace paths worth reading, and the brief, which answers the question from the
// gathered evidence alone and is rendered as the research's answer.

#include <string>
#include <string_view>

#include "agent/research/side_call/research_side_call.h"
#include "records/replies/research_replies.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::tools {

inline constexpr std::string_view kHuntTitle = "WORKSPACE RESEARCH HUNT";
inline constexpr std::string_view kHuntSchemaName = "workspace_research_hunt";
inline constexpr std::string_view kHuntTag = "workspace-research-hunt";
inline constexpr std::string_view kBriefTitle = "WORKSPACE RESEARCH BRIEF";
inline constexpr std::string_view kBriefSchemaName = "workspace_research_understanding";
inline constexpr std::string_view kBriefTag = "workspace-research-understanding";

// The hunt's five lines of instructions.
std::string workspace_research_hunt_system_message();
// "FOLDER TREE:\n<trimmed tree>\n\nQuestion:\n<question>", or "Question:\n<question>" for a blank tree.
std::string workspace_research_hunt_user_message(std::string_view folder_tree, std::string_view question);

// The brief's three lines of instructions.
std::string workspace_research_brief_system_message();
// "Question:\n<question>\n\nEvidence:\n<evidence>", both as given.
std::string workspace_research_brief_user_message(std::string_view question, std::string_view evidence);

// The answer, then "## Evidence" with a line per item ("- `<path>` — <summary>", or "- <summary>"
// without a path), a blank line and "Confidence: <confidence>", and "Open questions:" with a line
// per non-blank question; each part only when it has something. Values trimmed; the whole trimmed.
std::string render_workspace_research_brief(const records::BriefReply& brief);

// The hunt's keywords and paths (lists as the model gave them), or its error.
runtime::Task<Result<records::HuntReply>> hunt_workspace_research(std::string folder_tree, std::string question,
                                                                 const ResearchSideCalls& calls);

// The rendered brief (possibly empty), or its error.
runtime::Task<Result<std::string>> brief_workspace_research(std::string question, std::string evidence,
                                                            const ResearchSideCalls& calls);

}  // namespace quorvex::tools
