#pragma once
// The design system a designer job grows: kept in memory through the fight, read from
// design-system.md at the root of the project folder when the fight begins and written there when
// the Designer signs off, so a later job on the folder starts from the delivered design system.

#include <string>
#include <string_view>

#include "support/result.h"

namespace quorvex::orchestrator::designer {

// The file's text; empty when it is missing, unreadable or not UTF-8.
std::string read_design_system_md(std::string_view project_folder);
// Replaces the file with the text (never half written); the error says why it could not.
Status write_design_system_md(std::string_view project_folder, std::string_view text);

// The trimmed text, a "---" line between blank lines and the trimmed stance; for a blank text,
// "# Design system" and the trimmed stance with a closing line break.
std::string merge_design_stance(std::string_view design_text, std::string_view stance);

}  // namespace quorvex::orchestrator::designer
