#pragma once
// Gitignore patterns rooted at one folder, with git's syntax: "#" comments,
// "!" to whitelist, a leading or inner "/" anchors a pattern to the folder, a
// trailing "/" matches folders only, "*", "?", "**" and bracket classes are
// wildcards, "\" escapes the next character. Matching is case-sensitive and the
// last matching pattern decides.

#include <string>
#include <string_view>
#include <vector>

namespace quorvex::workspace {

enum class IgnoreMatch { None, Ignore, Whitelist };

class GitignoreMatcher {
 public:
  // Adds one pattern line; false (and nothing added) for a blank line, a
  // comment or a pattern that cannot be read.
  bool add_line(std::string_view line);
  bool empty() const { return patterns_.empty(); }

  // The verdict for a path relative to the matcher's folder ("/" separators).
  IgnoreMatch matched(std::string_view relative_path, bool is_folder) const;

 private:
  struct Pattern {
    std::string glob;
    bool negated = false;
    bool folder_only = false;
    bool anchored = false;  // matched against the whole path, else against the last name
  };
  std::vector<Pattern> patterns_;
};

// True when the glob matches the whole text; "*" and "?" never match "/",
// "**" between slashes (or at either end) matches any number of folders.
bool wildmatch(std::string_view glob, std::string_view text);

}  // namespace quorvex::workspace
