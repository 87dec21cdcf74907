#include "paths/cd_resolution.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

#include "paths/path_jail.h"
#include "paths/path_rules.h"
#include "paths/same_path.h"
#include "paths/shell_path_policy.h"
#include "support/text.h"

namespace quorvex::paths {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kListedFolders = 12;
constexpr std::string_view kOutsideHint =
    "Use a directory inside the workspace, or open the folder that contains it.";
constexpr std::string_view kStayHint =
    "The `cd` failed \u2014 the working directory is unchanged. Fix the pointer and put the `cd` and the "
    "command "
    "on the same call: `cd <dir> && <command>`.";

// The text without its leading white space.
std::string_view trim_start(std::string_view text) {
  const std::string_view kept = trim_white_space(text);
  if (kept.empty()) return kept;
  return text.substr(static_cast<std::size_t>(kept.data() - text.data()));
}

bool starts_with_cd(std::string_view text) {
  return text.size() >= 2 && (text[0] == 'c' || text[0] == 'C') && (text[1] == 'd' || text[1] == 'D');
}

// True when the text, ASCII-lowercased, begins with "cd " or "cd\t".
bool starts_with_cd_step(std::string_view text) {
  return starts_with_cd(text) && text.size() >= 3 && (text[2] == ' ' || text[2] == '\t');
}

// A `cd` with no target at all: "cd", "cd;...", "cd&&...".
bool is_bare_cd(std::string_view text) {
  return starts_with_cd(text) && (text.size() == 2 || text[2] == ';' || text.substr(2, 2) == "&&");
}

// The position and length of the first "&&" or ";" outside quotes, or npos.
std::pair<std::size_t, std::size_t> first_top_level_separator(std::string_view text) {
  bool single = false;
  bool dual = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (single) {
      single = c != '\'';
    } else if (dual) {
      dual = !(c == '"' && text[i - 1] != '\\');
    } else if (c == '\'') {
      single = true;
    } else if (c == '"') {
      dual = true;
    } else if (c == ';') {
      return {i, 1};
    } else if (c == '&' && i + 1 < text.size() && text[i + 1] == '&') {
      return {i, 2};
    }
  }
  return {std::string_view::npos, 0};
}

std::string unquote_target(std::string_view target) {
  if (target.size() > 1 && ((target.front() == '"' && target.back() == '"') ||
                            (target.front() == '\'' && target.back() == '\''))) {
    return std::string(target.substr(1, target.size() - 2));
  }
  std::string out;
  for (std::size_t i = 0; i < target.size(); ++i) {
    if (target[i] == '\\' && i + 1 < target.size() && target[i + 1] == ' ') continue;
    out += target[i];
  }
  return out;
}

// A target whose folder the shell decides only when it runs: an expansion, a glob, an option, a home folder.
bool is_unknowable_target(std::string_view target) {
  return target.find_first_of("$`*?[") != std::string_view::npos || target.front() == '-' ||
         target.front() == '~';
}

std::string without_trailing_slashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

fs::path clean_absolute(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return normalize_path_lexically(error ? path : absolute);
}

// An absolute or rooted target placed under the bound folder: a host path must lie in it (its real location
// too); a rooted workspace path ("/src") is read from the bound folder.
std::optional<fs::path> place_under_bound(const fs::path& bound, const std::string& target) {
  const fs::path normal = normalize_path_lexically(fs::path(target));
  if (path_is_within(bound, normal)) return normal;
  if (is_absolute_host_path(target)) return std::nullopt;
  Result<ConfinedPath> confined = confine_beneath(bound, target);
  if (!confined.ok()) return std::nullopt;
  return confined->joined();
}

CdResolution failed(std::string target, fs::path checked, fs::path cwd, CdFailureCode code) {
  CdResolution out;
  out.kind = CdResolution::Kind::Failed;
  out.target = std::move(target);
  out.checked = std::move(checked);
  out.cwd = std::move(cwd);
  out.code = code;
  return out;
}

CdResolution refused(std::string target, fs::path cwd) {
  CdResolution out;
  out.kind = CdResolution::Kind::Refused;
  out.target = std::move(target);
  out.cwd = std::move(cwd);
  return out;
}

CdResolution resolved(std::string_view rest, fs::path cwd) {
  CdResolution out;
  out.rest = std::string(rest);
  out.cwd = std::move(cwd);
  return out;
}

std::string folder_listing(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return {};
  for (const fs::directory_entry& entry : entries) {
    std::error_code kind_error;
    if (entry.is_symlink(kind_error) || !entry.is_directory(kind_error)) continue;
    std::string name = to_valid_utf8(entry.path().filename().native());
    if (name.empty() || name.front() == '.') continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  if (names.size() > kListedFolders) names.resize(kListedFolders);
  std::string listing;
  for (const std::string& name : names) listing += (listing.empty() ? "- " : "\n- ") + name;
  return listing;
}

}  // namespace

std::string_view cd_failure_code_text(CdFailureCode code) {
  switch (code) {
    case CdFailureCode::TargetMissing: return "cd_target_missing";
    case CdFailureCode::TargetNotDirectory: return "cd_target_not_directory";
    case CdFailureCode::OutsideBind: return "cd_outside_bind";
  }
  return "cd_outside_bind";
}

bool cd_target_names_folder(const fs::path& first_folder, const fs::path& second_folder,
                            std::string_view target) {
  const std::string_view text = trim_white_space(target);
  if (text.empty() || text == "." || text == "./") return true;
  const std::string named = without_trailing_slashes(forward_slashes(text));
  auto as_written = [](const fs::path& folder) {
    return without_trailing_slashes(forward_slashes(to_valid_utf8(folder.native())));
  };
  if ((is_valid_utf8(first_folder.native()) && named == first_folder.native()) ||
      named == as_written(first_folder) || named == as_written(second_folder)) {
    return true;
  }
  if (text.front() != '/') return false;
  const fs::path absolute{std::string(text)};
  return is_same_path(absolute, first_folder) || is_same_path(absolute, second_folder);
}

CdResolution resolve_cd_targets(std::string_view command, const fs::path& working_folder,
                                const fs::path& bound_folder) {
  const fs::path bound = clean_absolute(bound_folder);
  fs::path cwd = clean_absolute(working_folder);
  std::string_view rest = command;
  while (true) {
    rest = trim_start(rest);
    if (is_bare_cd(rest)) return refused("~", cwd);
    if (rest.empty() || !starts_with_cd_step(rest)) return resolved(rest, cwd);
    std::string_view argument = trim_start(rest.substr(2));
    if (argument.substr(0, 2) == "--") argument = trim_start(argument.substr(2));

    const auto [separator, separator_length] = first_top_level_separator(argument);
    const std::string_view written =
        trim_white_space(separator == std::string_view::npos ? argument : argument.substr(0, separator));
    const std::string_view next_rest = separator == std::string_view::npos
                                           ? std::string_view()
                                           : trim_start(argument.substr(separator + separator_length));
    // A bare `cd` goes to the home folder.
    if (written.empty()) return refused("~", cwd);

    const std::string unquoted = unquote_target(written);
    const std::string target = trimmed(unquoted);
    rest = next_rest;
    if (target == "." || target == "./") continue;
    if (cd_target_names_folder(bound, bound, target)) {
      cwd = bound;
      continue;
    }
    if (cd_target_names_folder(cwd, cwd, target)) continue;

    const std::string slashed = forward_slashes(target);
    if (slashed.empty() || is_unknowable_target(slashed)) return refused(unquoted, cwd);

    fs::path checked;
    if (slashed.front() == '/' || is_absolute_host_path(slashed)) {
      std::optional<fs::path> placed = place_under_bound(bound, slashed);
      if (!placed) return failed(unquoted, slashed, cwd, CdFailureCode::OutsideBind);
      checked = *placed;
    } else {
      checked = cwd;
      for (const fs::path& part : fs::path(slashed)) {
        if (part == "..") {
          if (checked.has_relative_path()) checked = checked.parent_path();
        } else if (!part.empty() && part != "." && part != "/") {
          checked /= part;
        }
      }
    }
    if (!path_is_within(bound, checked) || !real_location_is_within(bound, checked)) {
      return failed(unquoted, checked, cwd, CdFailureCode::OutsideBind);
    }
    std::error_code error;
    const fs::file_status status = fs::status(checked, error);
    if (fs::is_directory(status)) {
      cwd = checked;
      continue;
    }
    if (error || !fs::exists(status)) return failed(unquoted, checked, cwd, CdFailureCode::TargetMissing);
    return failed(unquoted, checked, cwd, CdFailureCode::TargetNotDirectory);
  }
}

CdFailureText render_cd_failure(CdFailureCode code, std::string_view target, const fs::path& checked,
                                const fs::path& working_folder) {
  const std::string shown_target(target);
  const std::string shown_checked = to_valid_utf8(checked.native());
  CdFailureText text;
  switch (code) {
    case CdFailureCode::TargetMissing: {
      text.message = "The `cd " + shown_target +
                     "` prefix does not name a real directory \u2014 checked: " + shown_checked +
                     ". Nothing ran; the chain was not executed from a fallback folder.";
      const std::string listing = folder_listing(working_folder);
      if (!listing.empty()) {
        text.message +=
            "\nDirectories that exist under " + to_valid_utf8(working_folder.native()) + ": \n" + listing;
      }
      break;
    }
    case CdFailureCode::TargetNotDirectory:
      text.message = "The `cd " + shown_target +
                     "` prefix names a file, not a directory \u2014 checked: " + shown_checked +
                     ". Nothing ran.";
      break;
    case CdFailureCode::OutsideBind:
      text.message = "The `cd " + shown_target +
                     "` prefix points outside the workspace folder \u2014 resolved: " + shown_checked +
                     ". Terminal commands run inside the bound folder; nothing ran.";
      break;
  }
  text.hint = std::string(code == CdFailureCode::OutsideBind ? kOutsideHint : kStayHint);
  return text;
}

CdFailureText render_cd_failure(const CdResolution& resolution) {
  if (resolution.kind == CdResolution::Kind::Refused) {
    return {shell_path_escape_error(resolution.target), std::string(kOutsideHint)};
  }
  return render_cd_failure(resolution.code, resolution.target, resolution.checked, resolution.cwd);
}

}  // namespace quorvex::paths
