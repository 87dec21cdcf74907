#pragma once
// The design-stance section the turn seats from the mise-en-place answer: what the user expects of the turn
// and, when the turn touches the user interface, the fixed checklist for screen design.

#include <string>
#include <string_view>

#include "records/replies/mise_arguments.h"

namespace quorvex::turn {

// "User expects: <trimmed user_expects, or (none)>"; unless `ui_work` is "not_applicable", followed by
// "\n\n---\n\n" and the design-stance text.
std::string render_design_stance(const records::MiseArguments& answer);

// The design-stance text, trimmed (its lines end with CR LF).
std::string_view design_stance_text();

// With a non-blank first text: the trimmed first, "\n\n---\n\n" and the trimmed second; otherwise
// "# Design system\n\n", the trimmed second text and "\n".
std::string compose_design_system_text(std::string_view first, std::string_view second);

}  // namespace quorvex::turn
