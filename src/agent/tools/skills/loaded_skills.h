#pragma once
// The skills a turn's `skill_use` calls loaded: gathered from each tool round's results, kept for the
// whole turn and seated as one system message (context slot 1) in every later request of the turn. These
// are the skill family's turn seat (skills_tool.cpp, agent/core/tool_turn_seat.h).

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "llm/provider_chat_message.h"
#include "support/json.h"
#include "agent/core/tool_result.h"
#include "agent/core/tool_turn_seat.h"

namespace quorvex::tools {

// The context slot of the loaded-skills message.
inline constexpr std::uint8_t kLoadedSkillsSlot = 1;

// A loaded skill: its name and body, the section of the skill family's seat.
using LoadedSkill = SeatedSection;

// A result whose trimmed `wireKind` is "skill", with no non-blank `error` text and a non-blank `skill`.
bool is_skill_load_entry(const ToolResult& result);

// Adds the skill loads among a round's results to the turn's list, in order: a skill loaded again
// keeps its place and takes the new body. The body is `content` when the result has that member, else
// `skillBody`; a body that is no text or is blank skips the load.
void collect_loaded_skills(std::span<const ToolResult> results, std::vector<LoadedSkill>& skills);

// The tool-call ids of the round's skill loads: the trimmed `transportToolCallId`, else the trimmed `id`
// without its part suffix.
std::set<std::string> collect_result_call_ids(std::span<const ToolResult> results);

// Removes every slot-1 message and, when some skill has a non-blank name and body, puts the
// "LOADED WORKSPACE SKILLS" system message in that slot.
void reseat_context_messages(std::vector<llm::ProviderChatMessage>& messages,
                             const std::vector<LoadedSkill>& skills);

}  // namespace quorvex::tools
