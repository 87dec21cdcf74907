#pragma once
// The fixed texts of the Roduzazed driver's system prompt: the role prompt and the tools guidance,
// each in its variants, and the skills message. The words, line breaks and the absence of a final
// line break are what the model reads.

#include <optional>
#include <span>
#include <string>
#include <utility>

namespace quorvex::orchestrator {

// `current_versions_present`: the job holds a non-blank CURRENT VERSIONS text; `read_tools`: the
// read tools are offered on this wake.
std::string driver_role_prompt(bool current_versions_present, bool read_tools);
std::string driver_tools_guidance(bool read_tools);

// (name, content) of each skill, in order; nothing for an empty list.
std::optional<std::string> driver_skills_text(std::span<const std::pair<std::string, std::string>> skills);

}  // namespace quorvex::orchestrator
