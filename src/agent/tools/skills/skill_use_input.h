#pragma once
// The arguments the model gives `skill_use`: the name of the skill to load. Its description yields
// the schema the model is offered.
//
// The name is read loosely, as it always was: anything but a text (and arguments that are not an
// object) reads as no name, which is answered "Unknown workspace skill: (empty)"; the model never
// sees an argument error of the record engine from this tool.

#include <string>

#include "records/description.h"

namespace quorvex::tools {

struct SkillUseInput {
  std::string skill;  // as given, untrimmed
};
const records::RecordDescription<SkillUseInput>& describe(records::Tag<SkillUseInput>);

}  // namespace quorvex::tools
