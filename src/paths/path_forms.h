#pragma once
// The normal forms of the workspace path texts that tools, the window and the stores name. Each form
// is one function; callers that compare or store paths pick the form they mean by its name. Every
// form reads "\" as "/" and leaves letter case, "." and ".." alone (the policy form of
// paths/policy_path.h is the one that applies "." and "..").

#include <string>
#include <string_view>

namespace quorvex::paths {

// Trimmed, "\" as "/", leading slashes dropped: "  \src\a.ts " -> "src/a.ts"; "/" and "" -> "".
std::string relative_path_form(std::string_view text);

// "/" followed by the relative form: "  \src\a.ts " -> "/src/a.ts"; "///", blank and "" -> "/".
std::string rooted_path_form(std::string_view text);

// The rooted form of a name the window gives, white space kept (it is part of a file name there):
// " a.ts" -> "/ a.ts"; "" -> "/".
std::string untrimmed_rooted_path_form(std::string_view text);

// The rooted form, or empty when the relative form is empty: "/" and blank -> "".
std::string rooted_path_form_or_empty(std::string_view text);

// The rooted form without trailing slashes: "src/" -> "/src"; slashes only -> "/"; blank -> "".
std::string rooted_path_form_without_trailing_slashes(std::string_view text);

// The rooted form with each non-overlapping pair of slashes after the first made one (the form the
// mutation ledger stores): "a//b" -> "/a/b", "a///b" -> "/a//b"; blank -> "/".
std::string rooted_path_form_merging_slash_pairs(std::string_view text);

}  // namespace quorvex::paths
