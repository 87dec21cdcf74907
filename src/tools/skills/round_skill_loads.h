#pragma once
// A successful skill load leaves no tool exchange in the turn's conversation: after a tool round, the
// assistant message keeps only the calls that did something besides loading a skill, and only they get tool
// result messages. A failed load (an error, or a blank skill name) stays with its result.

#include <set>
#include <string>
#include <string_view>

#include "support/json.h"

namespace quorvex::tools {

// The call id a result belongs to: its `transportToolCallId` when that is a non-blank text (trimmed), else
// its trimmed `id` without a trailing ":p<digits>" part suffix; empty when it has neither.
std::string result_call_id(const Json& result);

// True for a successful skill load: `wireKind` "skill" (trimmed, exact), no non-blank `error` text and a
// non-blank `skill` text.
bool is_successful_skill_load(const Json& result);

// The call ids of a round's results (its receipt's `results` array), split into those of successful skill
// loads and those of every other result.
class RoundSkillLoads {
 public:
  explicit RoundSkillLoads(const Json& results);

  // Whether the call with this id (exact text) stays in the conversation: always when the round loaded no
  // skill, and otherwise unless every result recorded for it is a successful skill load.
  bool keep_call(std::string_view call_id) const;

 private:
  std::set<std::string, std::less<>> skill_load_ids_;
  std::set<std::string, std::less<>> other_ids_;
};

}  // namespace quorvex::tools
