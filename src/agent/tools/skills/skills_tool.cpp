#include "agent/tools/skills/skills_tool.h"

#include "agent/core/fired_tool_call.h"
#include "agent/tools/skills/loaded_skills.h"
#include "agent/tools/skills/skill_use_arm.h"
#include "agent/tools/skills/skill_use_input.h"
#include "agent/tools/skills/workspace_skills.h"

namespace quorvex::tools {
namespace {

FiredToolCall skill_restated_call(const ToolResult&, const std::string& name) {
  return {fired_name_or(name, "skill_use"), "{}", false};
}

constexpr std::string_view kSkillUseAliases[] = {"skill.use"};

constexpr ToolDeclaration kSkillTools[] = {
    {.name = "skill_use",
     .description =
         "Load a skill into this thread only when you need it. Create or edit skills as markdown files in the skills "
         "folder via terminal.",
     .aliases = kSkillUseAliases,
     .schema = &input_schema<SkillUseInput>,
     .fills_input = &input_fills<SkillUseInput>},
};

// A skill load leaves no receipt line: its skill is seated in a message of its own.
std::vector<RoundSummaryItem> skill_receipt_lines(const ToolResult&, bool) { return {summary::NothingToReport{}}; }

// The skills the turn loaded stay seated for the rest of it.
constexpr ToolTurnSeat kLoadedSkillsSeat{.gather = &collect_loaded_skills,
                                         .seated_call_ids = &collect_result_call_ids,
                                         .reseat = &reseat_context_messages};

}  // namespace

const ToolFamily& skill_tool_family() {
  static const ToolFamily family{.kind = ToolKind::Skill,
                                 .labels = {"skill", "Skill", "Skill failed", "Skill stopped", "Skill"},
                                 .tools = kSkillTools,
                                 .arm = &one_call_arm<&run_skill_use>,
                                 .needs_folder = true,
                                 .batching = ToolBatching::kOneCall,
                                 .restated_call = &skill_restated_call,
                                 .receipt_lines = &skill_receipt_lines,
                                 .turn_seat = &kLoadedSkillsSeat,
                                 .failure_heading = "Skill failed.",
                                 .read_in_answer = &read_in_skill_answer};
  return family;
}

}  // namespace quorvex::tools
