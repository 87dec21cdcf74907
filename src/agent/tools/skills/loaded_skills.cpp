#include "agent/tools/skills/loaded_skills.h"

#include <algorithm>
#include <utility>

#include "llm/context_slot_messages.h"
#include "support/text.h"
#include "agent/core/read_in_answer.h"
#include "agent/core/tool_wire_text.h"
#include "agent/tools/skills/workspace_skills.h"

namespace quorvex::tools {
namespace {

// What a result loaded: its answer's body (the skill's, or the one it was read in with), else its members
// read as one (read_skill_use_body).
using LoadedBody = AnswerRecord<SkillUseBody>;

// The name of the skill it loaded, untrimmed.
std::string skill_name(const ToolResult& result) { return LoadedBody(result, &read_skill_use_body)->skill; }

// The body it loaded, trimmed.
std::string skill_body(const ToolResult& result) { return trimmed(LoadedBody(result, &read_skill_use_body)->content); }

}  // namespace

bool is_skill_load_entry(const ToolResult& result) {
  if (trim_white_space(result.wire_kind) != "skill" || result.has_error()) return false;
  return !trim_white_space(skill_name(result)).empty();
}

void collect_loaded_skills(std::span<const ToolResult> results, std::vector<LoadedSkill>& skills) {
  for (const ToolResult& result : results) {
    if (!is_skill_load_entry(result)) continue;
    std::string name = trimmed(skill_name(result));
    std::string body = skill_body(result);
    if (body.empty()) continue;
    auto held = std::find_if(skills.begin(), skills.end(),
                             [&](const LoadedSkill& skill) { return skill.name == name; });
    if (held != skills.end()) {
      held->body = std::move(body);
    } else {
      skills.push_back({std::move(name), std::move(body)});
    }
  }
}

std::set<std::string> collect_result_call_ids(std::span<const ToolResult> results) {
  std::set<std::string> ids;
  for (const ToolResult& result : results) {
    if (!is_skill_load_entry(result)) continue;
    if (std::string transport = trimmed(result.transport_tool_call_id); !transport.empty()) {
      ids.insert(std::move(transport));
    } else if (std::string id = trimmed(result.id); !id.empty()) {
      ids.insert(strip_tool_call_part_suffix(id));
    }
  }
  return ids;
}

void reseat_context_messages(std::vector<llm::ProviderChatMessage>& messages,
                             const std::vector<LoadedSkill>& skills) {
  std::erase_if(messages, [](const llm::ProviderChatMessage& message) {
    return message.context_slot && *message.context_slot == kLoadedSkillsSlot;
  });
  std::vector<std::string> sections;
  for (const LoadedSkill& skill : skills) {
    const std::string name = trimmed(skill.name);
    const std::string body = trimmed(skill.body);
    if (name.empty() || body.empty()) continue;
    sections.push_back(body.starts_with('#') ? body : "## " + name + "\n\n" + body);
  }
  if (sections.empty()) return;
  std::string content = "━━━ LOADED WORKSPACE SKILLS ━━━";
  for (const std::string& section : sections) content += "\n\n" + section;
  llm::put_context_message(messages, kLoadedSkillsSlot, llm::new_chat_message("system", content));
}

}  // namespace quorvex::tools
