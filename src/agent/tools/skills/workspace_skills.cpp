#include "agent/tools/skills/workspace_skills.h"

#include <algorithm>
#include <array>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "lanes/chat_lane_host.h"
#include "paths/file_text.h"
#include "support/text.h"
#include "agent/builtin_skills/builtin_skill_texts.h"
#include "agent/tools/skills/skill_use_input.h"
#include "agent/core/arguments/tool_input.h"
#include "records/loose_readers.h"
#include "records/record_json.h"
#include "workspace/tool_path_resolution.h"
#include "agent/core/read_in_answer.h"
#include "agent/core/result_outcome.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kWorkspaceSkillsFolder = "/.WorkspaceBrain/skills/";
constexpr std::string_view kProjectSkillsFolder = "/.agents/skills";
constexpr std::string_view kTruncatedTail = "\n\n[Output truncated.";
constexpr std::array<std::string_view, 4> kProjectSkillFileNames = {"SKILL.md", "SKILLS.md", "skill.md",
                                                                    "skills.md"};

bool has_dot_dot_word(std::string_view name) {
  std::size_t pos = 0;
  while (pos < name.size()) {
    std::size_t length = 0;
    if (is_white_space_at(name, pos, length)) {
      pos += length;
      continue;
    }
    std::size_t end = pos;
    while (end < name.size() && !is_white_space_at(name, end, length)) ++end;
    if (name.substr(pos, end - pos) == "..") return true;
    pos = end;
  }
  return false;
}

bool is_refused_name(std::string_view name) {
  return name.empty() || name.size() > kSkillNameMaxBytes || name.find('\0') != std::string_view::npos ||
         name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
         has_dot_dot_word(name);
}

std::string read_failure(std::string_view name, std::string_view error) {
  return "Could not read skill `" + std::string(name) + "`: " + std::string(error);
}

// The resolved file of a workspace-rooted path when it is a regular file; none when it does not resolve
// or is no file (the lookup then moves on).
std::optional<workspace::ResolvedToolPath> resolve_file(const SkillToolContext& context,
                                                        const std::string& path) {
  auto resolved =
      workspace::resolve_tool_io_path(context.lanes, context.thread_id, context.canvas_folder, path, false);
  if (!resolved.ok()) return std::nullopt;
  std::error_code error;
  if (!fs::is_regular_file(resolved->path, error)) return std::nullopt;
  return std::move(resolved).value();
}

bool is_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

std::optional<std::string> workspace_skill_body(const SkillToolContext& context, std::string_view name,
                                                std::optional<std::string>& failure) {
  auto file = resolve_file(context, std::string(kWorkspaceSkillsFolder) + std::string(name) + ".md");
  if (!file) return std::nullopt;
  auto text = paths::read_utf8_file(file->confined);
  if (!text.ok()) {
    failure = read_failure(name, text.error());
    return std::nullopt;
  }
  std::string body = clean_skill_body(*text);
  if (body.empty()) return std::nullopt;
  return body;
}

std::optional<std::string> project_skill_body(const SkillToolContext& context, std::string_view name,
                                              std::optional<std::string>& failure) {
  auto folder = workspace::resolve_tool_io_path(context.lanes, context.thread_id, context.canvas_folder,
                                                std::string(kProjectSkillsFolder), false);
  if (!folder.ok()) return std::nullopt;
  std::error_code error;
  if (!fs::is_directory(folder->path, error)) return std::nullopt;
  auto found = find_project_skill_file(folder->path, name, 0);
  if (!found) return std::nullopt;
  // The file found is read through the path resolution again, so a link on the way cannot lead out.
  const std::string rooted =
      std::string(kProjectSkillsFolder) + "/" + found->lexically_relative(folder->path).generic_string();
  auto file =
      workspace::resolve_tool_io_path(context.lanes, context.thread_id, context.canvas_folder, rooted, false);
  if (!file.ok()) {
    failure = read_failure(name, file.error());
    return std::nullopt;
  }
  auto text = paths::read_utf8_file(file->confined);
  if (!text.ok()) {
    failure = read_failure(name, text.error());
    return std::nullopt;
  }
  return clean_skill_body(*text);
}

}  // namespace

std::string clean_skill_body(std::string_view text) {
  std::string body;
  body.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    body.push_back(text[i]);
  }
  if (const std::size_t cut = body.find(kTruncatedTail); cut != std::string::npos) body.resize(cut);
  return trimmed(body);
}

std::optional<fs::path> find_project_skill_file(const fs::path& folder, std::string_view name,
                                                std::size_t depth) {
  if (depth > kProjectSkillMaxDepth) return std::nullopt;
  const fs::path last = folder.filename().empty() ? folder.parent_path().filename() : folder.filename();
  if (last.string() == name) {
    for (std::string_view file_name : kProjectSkillFileNames) {
      const fs::path candidate = folder / std::string(file_name);
      if (is_file(candidate)) return candidate;
    }
  }
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return std::nullopt;
  std::vector<fs::path> subfolders;
  for (const fs::directory_entry& entry : entries) {
    std::error_code status_error;
    // A link is not followed: it could lead anywhere, or back up the tree.
    if (entry.symlink_status(status_error).type() == fs::file_type::directory)
      subfolders.push_back(entry.path());
  }
  std::sort(subfolders.begin(), subfolders.end());
  for (const fs::path& subfolder : subfolders) {
    if (auto found = find_project_skill_file(subfolder, name, depth + 1)) return found;
  }
  return std::nullopt;
}

Result<std::string> load_skill_body(const SkillToolContext& context, std::string_view requested) {
  const std::string name = trimmed(requested);
  if (is_refused_name(name)) return Err("Unknown workspace skill: " + (name.empty() ? "(empty)" : name));
  if (const std::string* builtin = builtin_skill_text(name)) return trimmed(*builtin);
  std::optional<std::string> failure;
  if (auto body = workspace_skill_body(context, name, failure)) return std::move(*body);
  if (failure) return Err(std::move(*failure));
  if (auto body = project_skill_body(context, name, failure)) return std::move(*body);
  if (failure) return Err(std::move(*failure));
  return Err("Workspace skill file not found: " + name);
}

const records::RecordDescription<SkillUseBody>& describe(records::Tag<SkillUseBody>) {
  using R = SkillUseBody;
  static const auto description = records::RecordDescription<R>("SkillUseBody")
                                      .defaulted("skill", &R::skill)
                                      .omit_when_empty()
                                      .defaulted("content", &R::content)
                                      .omit_when_empty()
                                      .optional("error", &R::error)
                                      .omit_when_absent();
  return description;
}

const records::RecordDescription<SkillUseObservation>& describe(records::Tag<SkillUseObservation>) {
  using R = SkillUseObservation;
  static const auto description = records::RecordDescription<R>("SkillUseObservation")
                                      .required("kind", &R::kind)
                                      .required("skill", &R::skill)
                                      .required("skillBody", &R::skill_body);
  return description;
}

namespace {

// A skill use's members as written: each text when it is one; "content" (a text or empty whenever it is there)
// else "skillBody".
struct SkillUseMembers {
  std::optional<std::string> skill;
  std::optional<std::string> content;
  std::optional<std::string> skill_body;
  std::optional<std::string> error;
};

const records::RecordDescription<SkillUseMembers>& describe(records::Tag<SkillUseMembers>) {
  using R = SkillUseMembers;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("SkillUseMembers")
          .field("skill", &R::skill, Presence::kDefaulted, records::read_text_when_text)
          .field("content", &R::content, Presence::kDefaulted, records::read_text_or_empty_when_present)
          .field("skillBody", &R::skill_body, Presence::kDefaulted, records::read_text_when_text)
          .field("error", &R::error, Presence::kDefaulted, records::read_text_when_text);
  return description;
}

}  // namespace

SkillUseBody read_skill_use_body(const Json& members) {
  SkillUseMembers read = records::read_loose_record<SkillUseMembers>(members);
  SkillUseBody body;
  body.skill = read.skill.value_or(std::string());
  body.content = read.content ? std::move(*read.content) : read.skill_body.value_or(std::string());
  body.error = std::move(read.error);
  return body;
}

std::shared_ptr<const ToolAnswer> read_in_skill_answer(const ToolResult& result) {
  return read_in_answer_with(result.body, read_skill_use_body(result.body));
}

void keep_skill_use_body(ToolResult& result, SkillUseBody body) {
  result.body = records::to_json_value(body);
  const ResultOutcome shown{.error = trimmed(body.error.value_or(std::string())), .content = trimmed(body.content)};
  result.answer = make_tool_answer(std::move(body), shown);
}

SkillUseOutcome run_skill_use_tool(const SkillToolContext& context, const ToolCall& call) {
  const std::string name = trimmed(read_tool_input_or_empty<SkillUseInput>(call.arguments).skill);
  SkillUseOutcome outcome;
  outcome.result = tool_result_head(call, "skill");
  SkillUseBody written{name, {}, std::nullopt};
  auto body = load_skill_body(context, name);
  if (!body.ok()) {
    written.error = body.error();
    keep_skill_use_body(outcome.result, std::move(written));
    outcome.receipt_text = body.error();
    return outcome;
  }
  written.content = *body;
  keep_skill_use_body(outcome.result, std::move(written));
  outcome.observation = SkillUseObservation{"skill.use", name, *body};
  outcome.receipt_text = std::move(body).value();
  return outcome;
}

}  // namespace quorvex::tools
