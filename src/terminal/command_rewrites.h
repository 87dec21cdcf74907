#pragma once
// Rewrites a terminal command before it runs, once its leading `cd` steps are resolved
// (paths/cd_resolution.h): workspace paths written from the root ("/src/app.ts") become the real paths of
// those files, and for preparation, verification and deploy commands a pipe on the first segment is dropped
// (the runner reads the whole output, and "| tail" or "| tee" would hide the exit code). Beside them: the git
// pager rule for every command written to a terminal.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex::terminal {

// The byte position of the first "|" that is not inside quotes, parentheses or braces and is not part of
// "||" or "|&"; none without one.
std::optional<std::size_t> find_top_level_pipe(std::string_view command);

// Every token that starts with "/" (at the start, or after white space, a quote or "=") and names an existing
// file or folder of `folder` when read from its root is replaced by that path; host paths (/home/...,
// /usr/...) and tokens that would leave the folder stay. Longer tokens are replaced first. Reads the file
// system.
std::string rewrite_root_anchored_paths(std::string_view command, const std::filesystem::path& folder);

// For prepare_project, verify_project and deploy_app commands: the first segment (up to the first "&&" or ";"
// outside quotes and brackets) cut before its top-level pipe; the rest of the command kept.
std::string strip_first_segment_pipe(std::string_view command);

// "git log ..." (and tag, show, diff, blame, branch, reflog, shortlog) as "git --no-pager log ...", trimmed;
// any other command, or one that already says --no-pager or -P, unchanged.
std::string git_command_with_no_pager(std::string_view command);

}  // namespace quorvex::terminal
