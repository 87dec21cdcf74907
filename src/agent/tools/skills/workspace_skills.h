#pragma once
// The `skill_use` tool: the model loads a skill (a Markdown text of instructions for one reusable
// capability) by name. A name resolves, in this order, to a built-in skill, to the workspace's own skill
// file "/.WorkspaceBrain/skills/<name>.md" (kept in the workspace's brain data folder), or to a project
// skill: a folder named exactly like the skill, at most five levels below "/.agents/skills", holding
// SKILL.md, SKILLS.md, skill.md or skills.md (the first present in that order). Every path goes through
// the tool path resolution of the chat's folders (workspace/tool_path_resolution.h).

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "records/description.h"
#include "support/result.h"
#include "agent/core/tool_answer.h"
#include "agent/core/tool_call.h"
#include "agent/core/tool_result.h"
#include "support/json.h"

namespace quorvex::lanes {
class ChatLaneHost;
}  // namespace quorvex::lanes

namespace quorvex::tools {

// The folders a tool's paths resolve in: the chat's bound folders when `thread_id` is set, else the
// explicit canvas folder.
struct SkillToolContext {
  lanes::ChatLaneHost& lanes;
  std::optional<std::string> thread_id;
  std::optional<std::string> canvas_folder;
};

// The deepest level below "/.agents/skills" a project skill folder is looked for at.
inline constexpr std::size_t kProjectSkillMaxDepth = 5;
// Longer names are refused.
inline constexpr std::size_t kSkillNameMaxBytes = 120;

// The text of a skill file as the model gets it: CR LF turned into LF, the tail that truncated tool output
// leaves ("\n\n[Output truncated." and what follows) cut off, trimmed.
std::string clean_skill_body(std::string_view text);

// The skill file of the project skill folder named `name` in the tree below `folder`, searched from `depth`
// (the folder itself counts when its own name matches). Subfolders are searched in name order; links
// are not followed; unreadable folders are skipped.
std::optional<std::filesystem::path> find_project_skill_file(const std::filesystem::path& folder,
                                                             std::string_view name, std::size_t depth);

// The body of the named skill (the name trimmed first), or the error text the model reads:
// "Unknown workspace skill: <name>" ("(empty)" for a blank name), "Could not read skill `<name>`: <error>"
// or "Workspace skill file not found: <name>".
Result<std::string> load_skill_body(const SkillToolContext& context, std::string_view name);

// The tool's own members of a `skill_use` result: "skill" and "content" when not empty, and "error"
// on failure.
struct SkillUseBody {
  std::string skill;
  std::string content;
  std::optional<std::string> error;
};
const records::RecordDescription<SkillUseBody>& describe(records::Tag<SkillUseBody>);

// Writes the body as the result's members and keeps it, with the outcome its readers ask for, as the
// result's answer.
void keep_skill_use_body(ToolResult& result, SkillUseBody body);

// The body a skill result's members read back into, each text as written: "skill" (empty when no text),
// "content" when it is there, else "skillBody" (empty when no text), and "error" when a text.
SkillUseBody read_skill_use_body(const Json& members);

// The typed answer of a skill result read in from JSON (the family's read_in_answer): its body and the
// views every reader below the tools takes, read of its members.
std::shared_ptr<const ToolAnswer> read_in_skill_answer(const ToolResult& result);

// What a done receipt observes of a `skill_use` call: {"kind": "skill.use", "skill", "skillBody"}.
struct SkillUseObservation {
  std::string kind = "skill.use";
  std::string skill;
  std::string skill_body;
};
const records::RecordDescription<SkillUseObservation>& describe(records::Tag<SkillUseObservation>);

// What one `skill_use` call ends in: the tool result and what its receipt records.
struct SkillUseOutcome {
  // id, name, transportToolCallId, emittedArguments, wireKind "skill", then the body above.
  ToolResult result;
  // The body on success, the error text on failure.
  std::string receipt_text;
  // On success only.
  std::optional<SkillUseObservation> observation;
  bool ok() const { return observation.has_value(); }
};

// Runs one `skill_use` call (its `skill` argument; a missing or non-text one is the empty name). Blocking:
// run it on the blocking pool.
SkillUseOutcome run_skill_use_tool(const SkillToolContext& context, const ToolCall& call);

}  // namespace quorvex::tools
