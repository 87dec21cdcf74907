#include "agent/tools/skills/skill_use_input.h"

#include "agent/core/arguments/tool_input.h"

namespace quorvex::tools {

const records::RecordDescription<SkillUseInput>& describe(records::Tag<SkillUseInput>) {
  using R = SkillUseInput;
  static const auto description =
      records::RecordDescription<R>("SkillUseInput")
          .field("skill", &R::skill, records::Presence::kDefaulted, read_text_or_empty)
          .offered_required()
          .explained("Skill name to load. Create or edit skills as markdown files in /.WorkspaceBrain/skills via "
                     "terminal.");
  return description;
}

}  // namespace quorvex::tools
