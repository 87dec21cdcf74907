#include "orchestrator/roduzazed_skills.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "paths/file_text.h"
#include "paths/path_jail.h"
#include "support/files.h"
#include "support/private_files.h"
#include "support/text.h"
#include "agent/builtin_skills/builtin_skill_texts.h"
#include "workspace/ai_file_policy.h"

namespace quorvex::orchestrator {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDesignFileName = "design.md";
constexpr std::string_view kAgentsFileName = "agents.md";
// Design guidance travels as the design text, so requested skill files of these names are dropped.
constexpr std::array<std::string_view, 5> kDesignSkillFileNames = {
    "design.md", "vantor-design.md", "designer-skill.md", "designer-skill-thin.md",
    "designer-skill-stance.md"};

Result<fs::path> project_dir(std::string_view project_folder) {
  const std::string folder = trimmed(project_folder);
  std::error_code error;
  if (folder.empty() || !fs::is_directory(folder, error)) {
    return Err("Roduzazed project_folder is not a directory: " + folder);
  }
  return fs::path(folder);
}

Result<fs::path> write_bundled_skill(const ports::AppPaths& app, std::string_view file_name,
                                     const std::string& text) {
  auto folder = builtin_skills_dir(app);
  if (!folder.ok()) return Err(folder.error());
  fs::path file = *folder / std::string(file_name);
  if (Status written = write_skill_file(file, text); !written.ok()) return Err(written.error());
  return file;
}

// The first regular file (not a link) at the top of the folder whose name, trimmed and lower-cased, is
// `wanted`; names are taken in byte order. None when the policy hides that name.
Result<std::optional<fs::path>> find_top_level_file(const ports::AppPaths& app, const fs::path& folder,
                                                    std::string_view wanted, std::string_view listing_error,
                                                    workspace::AiFilePolicyMemory* policies) {
  if (workspace::is_name_hidden_by_policy(wanted, workspace::load_ai_file_policy(app, folder, policies))) {
    return std::optional<fs::path>();
  }
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return Err(std::string(listing_error) + error.message());
  std::vector<fs::path> matches;
  for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(error)) {
    if (error) return Err("Roduzazed could not read project folder entry: " + error.message());
    std::error_code status_error;
    const fs::file_status status = it->symlink_status(status_error);
    if (status_error) return Err("Roduzazed could not read project folder entry: " + status_error.message());
    if (status.type() != fs::file_type::regular) continue;
    if (ascii_lower(trim_white_space(it->path().filename().string())) == wanted)
      matches.push_back(it->path());
  }
  if (error) return Err("Roduzazed could not read project folder entry: " + error.message());
  if (matches.empty()) return std::optional<fs::path>();
  return std::optional<fs::path>(*std::min_element(matches.begin(), matches.end()));
}

std::string skill_section_name(const fs::path& file) {
  const std::string name = file.filename().string();
  if (name.empty() || !is_valid_utf8(name)) return "design-skill";
  return name;
}

// A design file is read beneath its folder, so a name swapped for a link cannot lead elsewhere.
Result<std::string> read_design_file(const fs::path& file) {
  auto confined = paths::confine_beneath(file.parent_path(), file.filename().string());
  if (!confined.ok()) return Err(confined.error());
  return paths::read_utf8_file(*confined);
}

std::string dedup_key(const std::string& path) {
  std::error_code error;
  const fs::path canonical = fs::canonical(path, error);
  if (!error) return canonical.string();
  std::string key = to_valid_utf8(path);
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

}  // namespace

Status write_skill_file(const fs::path& file, std::string_view text) {
  std::error_code error;
  if (fs::is_regular_file(fs::symlink_status(file, error))) {
    auto current = paths::read_utf8_file(file);
    if (current.ok() && *current == text) return {};
  }
  if (Status written = write_private_file(file, text); !written.ok()) {
    return Err("Roduzazed could not write skill file " + file.string() + ": " + written.error());
  }
  return {};
}

Result<fs::path> builtin_skills_dir(const ports::AppPaths& app) {
  auto data = ports::known_folder(app.data);
  if (!data.ok()) return Err("Roduzazed skills dir unavailable: " + data.error());
  fs::path folder = *data / std::string(kBundledSkillsFolderName);
  if (Status made = ensure_private_folder(folder); !made.ok()) {
    return Err("Roduzazed could not create bundled skills dir: " + made.error());
  }
  return folder;
}

Result<std::string> load_roduzazed_design_skill(const ports::AppPaths& app, std::string_view project_folder,
                                                workspace::AiFilePolicyMemory* policies) {
  auto project = project_dir(project_folder);
  if (!project.ok()) return Err(project.error());
  auto bundled = write_bundled_skill(app, kBundledDesignSkillFileName, tools::design_skill_text());
  if (!bundled.ok()) return Err(bundled.error());
  std::vector<fs::path> files{*bundled};
  auto own = find_top_level_file(app, *project, kDesignFileName,
                                 "Roduzazed could not read project folder for design skill: ", policies);
  if (!own.ok()) return Err(own.error());
  if (*own) files.push_back(**own);

  std::string design;
  for (const fs::path& file : files) {
    auto text = read_design_file(file);
    if (!text.ok())
      return Err("Roduzazed could not read design skill " + file.string() + ": " + text.error());
    const std::string_view body = trim_white_space(*text);
    if (body.empty()) continue;
    const std::string name = skill_section_name(file);
    if (!design.empty()) design += "\n\n";
    design += "--- Skill: " + name + " ---\n" + std::string(body) + "\n--- End skill: " + name + " ---";
  }
  return design;
}

Result<std::vector<std::string>> collect_roduzazed_repo_skills(const ports::AppPaths& app,
                                                               std::string_view project_folder,
                                                               const std::vector<std::string>& requested,
                                                               workspace::AiFilePolicyMemory* policies) {
  auto project = project_dir(project_folder);
  if (!project.ok()) return Err(project.error());
  auto bundled = write_bundled_skill(app, kBundledCopywritingSkillFileName, tools::copywriting_skill_text());
  if (!bundled.ok()) return Err(bundled.error());
  std::vector<std::string> listed{bundled->string()};
  auto agents = find_top_level_file(app, *project, kAgentsFileName,
                                    "Roduzazed could not read project folder for repo skills: ", policies);
  if (!agents.ok()) return Err(agents.error());
  if (*agents) listed.push_back((*agents)->string());

  for (const std::string& entry : requested) {
    std::string path = trimmed(entry);
    if (path.empty()) continue;
    const std::string name = fs::path(path).filename().string();
    if (is_valid_utf8(name) && std::find(kDesignSkillFileNames.begin(), kDesignSkillFileNames.end(),
                                         ascii_lower(name)) != kDesignSkillFileNames.end()) {
      continue;
    }
    listed.push_back(std::move(path));
  }

  std::vector<std::string> skills;
  std::set<std::string> seen;
  for (std::string& path : listed) {
    if (seen.insert(dedup_key(path)).second) skills.push_back(std::move(path));
  }
  return skills;
}

}  // namespace quorvex::orchestrator
