#pragma once
// Git commands that page their output wait for a key in a terminal; the agent's runs switch the
// pager off.

#include <string>
#include <string_view>

namespace quorvex::tools {

// "git --no-pager <rest>" for a trimmed command that begins with "git ", has neither "--no-pager"
// nor " -P", and whose first word after "git " is log, tag, show, diff, blame, branch, reflog or
// shortlog; otherwise the command unchanged.
std::string git_command_with_no_pager(std::string_view command);

}  // namespace quorvex::tools
