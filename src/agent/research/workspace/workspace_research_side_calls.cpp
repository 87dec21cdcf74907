#include "agent/research/workspace/workspace_research_side_calls.h"

#include <utility>
#include <vector>

#include "support/text.h"

namespace quorvex::tools {
namespace {

constexpr std::string_view kAgentLine =
    "You are a Workspace Research Agent. No parent conversation context. Read-only.";
constexpr std::string_view kNominateLine = "Do not paste full file bodies into evidence; nominate path with a summary.";

Json string_schema() { return Json{{"type", "string"}}; }

Json string_list(std::uint64_t max_items) {
  return Json{{"type", "array"}, {"items", string_schema()}, {"maxItems", max_items}};
}

// {queries: at most 6 strings, paths: at most 8 strings}, both required, no other keys.
Json workspace_research_hunt_schema() {
  return Json{{"type", "object"},
              {"additionalProperties", false},
              {"required", Json::array({"queries", "paths"})},
              {"properties", Json{{"queries", string_list(6)}, {"paths", string_list(8)}}}};
}

// {query_response (min length 1), evidence (at least one {summary, path?}), confidence (high,
// medium, low), open_questions}; query_response and evidence required.
Json workspace_research_brief_schema() {
  const Json evidence_item{{"type", "object"},
                           {"additionalProperties", false},
                           {"required", Json::array({"summary"})},
                           {"properties", Json{{"summary", string_schema()}, {"path", string_schema()}}}};
  return Json{
      {"type", "object"},
      {"additionalProperties", false},
      {"required", Json::array({"query_response", "evidence"})},
      {"properties",
       Json{{"query_response", Json{{"type", "string"}, {"minLength", 1}}},
            {"evidence", Json{{"type", "array"}, {"minItems", 1}, {"items", evidence_item}}},
            {"confidence", Json{{"type", "string"}, {"enum", Json::array({"high", "medium", "low"})}}},
            {"open_questions", Json{{"type", "array"}, {"items", string_schema()}}}}}};
}

}  // namespace

std::string workspace_research_hunt_system_message() {
  return join_lines(std::vector<std::string_view>{
      kAgentLine,
      "FOLDER TREE is live workspace truth — use those paths. Do not guess paths.",
      "Do not edit or create files. Prefer vovovedi / inspect_file; terminal only when the tree is not enough.",
      kNominateLine,
      "Emit queries (natural keywords for workspace.query) and exact workspace paths to read.",
  });
}

std::string workspace_research_hunt_user_message(std::string_view folder_tree, std::string_view question) {
  const std::string_view tree = trim_white_space(folder_tree);
  if (tree.empty()) return "Question:\n" + std::string(question);
  return "FOLDER TREE:\n" + std::string(tree) + "\n\nQuestion:\n" + std::string(question);
}

std::string workspace_research_brief_system_message() {
  return join_lines(std::vector<std::string_view>{
      kAgentLine,
      kNominateLine,
      "If you have enough information to answer the user's query, provide that answer as your only response.",
  });
}

std::string workspace_research_brief_user_message(std::string_view question, std::string_view evidence) {
  return "Question:\n" + std::string(question) + "\n\nEvidence:\n" + std::string(evidence);
}

std::string render_workspace_research_brief(const records::BriefReply& brief) {
  std::vector<std::string> lines{trimmed(brief.query_response)};
  if (!brief.evidence.empty()) {
    lines.push_back("");
    lines.push_back("## Evidence");
    for (const records::BriefEvidence& item : brief.evidence) {
      const std::string path = trimmed(item.path);
      const std::string summary = trimmed(item.summary);
      lines.push_back(path.empty() ? "- " + summary : "- `" + path + "` — " + summary);
    }
  }
  if (std::string confidence = trimmed(brief.confidence); !confidence.empty()) {
    lines.push_back("\nConfidence: " + confidence);
  }
  if (!brief.open_questions.empty()) {
    lines.push_back("");
    lines.push_back("Open questions:");
    for (const std::string& question : brief.open_questions) {
      if (std::string text = trimmed(question); !text.empty()) lines.push_back("- " + text);
    }
  }
  return trimmed(join_lines(lines));
}

runtime::Task<Result<records::HuntReply>> hunt_workspace_research(std::string folder_tree, std::string question,
                                                                 const ResearchSideCalls& calls) {
  ResearchSideCallRequest request{kHuntTitle, kHuntSchemaName, kHuntTag, workspace_research_hunt_schema(),
                                  workspace_research_hunt_system_message(),
                                  workspace_research_hunt_user_message(folder_tree, question)};
  auto hunting = run_research_side_call<records::HuntReply>(calls, std::move(request), records::read_hunt_json_reply);
  co_return co_await std::move(hunting);
}

runtime::Task<Result<std::string>> brief_workspace_research(std::string question, std::string evidence,
                                                            const ResearchSideCalls& calls) {
  ResearchSideCallRequest request{kBriefTitle, kBriefSchemaName, kBriefTag, workspace_research_brief_schema(),
                                  workspace_research_brief_system_message(),
                                  workspace_research_brief_user_message(question, evidence)};
  auto briefing =
      run_research_side_call<records::BriefReply>(calls, std::move(request), records::read_brief_json_reply);
  Result<records::BriefReply> brief = co_await std::move(briefing);
  if (!brief.ok()) co_return Err(brief.error());
  co_return render_workspace_research_brief(*brief);
}

}  // namespace quorvex::tools
