#include "workspace/ai_file_policy.h"

#include <system_error>
#include <utility>

#include "paths/brain_paths.h"
#include "paths/own_folders.h"
#include "records/record_json.h"
#include "support/files.h"
#include "support/private_files.h"
#include "support/text.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;
namespace {

std::string problem_text(std::string_view reason, bool had_good_policy) {
  return "The AI file policy of this workspace could not be read (" + std::string(reason) + "); " +
         (had_good_policy ? "the paths its last readable version hid stay hidden."
                          : "every path of the workspace stays hidden from the agents until it is mended.");
}

AiFilePolicyRead failed_read(const fs::path& root, std::string_view reason, const AiFilePolicyMemory* memory) {
  AiFilePolicyRead read;
  std::optional<AiFilePolicy> last = memory ? memory->recall(root) : std::nullopt;
  read.problem = problem_text(reason, last.has_value());
  if (last) {
    read.policy = std::move(*last);
  } else {
    read.hides_everything = true;
  }
  return read;
}

AiFilePolicyRead good_read(const fs::path& root, AiFilePolicy policy, AiFilePolicyMemory* memory) {
  if (memory) memory->remember(root, policy);
  AiFilePolicyRead read;
  read.policy = std::move(policy);
  return read;
}

std::string root_key(const fs::path& root) { return normalize_policy_path(to_valid_utf8(root.string())); }

}  // namespace

std::string policy_relative_path(const fs::path& root, std::string_view target) {
  std::string normal = normalize_policy_path(target);
  if (normal.empty()) return normal;
  const std::string base = root_key(root);
  if (base.empty()) return normal;
  if (normal == base) return "/";
  if (base == "/") return normal;
  if (normal.size() > base.size() && normal.compare(0, base.size(), base) == 0 && normal[base.size()] == '/') {
    return normal.substr(base.size());
  }
  return normal;
}

Result<AiFilePolicy> parse_ai_file_policy(std::string_view text) {
  return records::read_from_text<AiFilePolicy>(text);
}

void AiFilePolicyMemory::remember(const fs::path& root, const AiFilePolicy& policy) {
  const std::string key = root_key(root);
  std::lock_guard guard(lock_);
  policies_[key] = policy;
}

std::optional<AiFilePolicy> AiFilePolicyMemory::recall(const fs::path& root) const {
  const std::string key = root_key(root);
  std::lock_guard guard(lock_);
  const auto found = policies_.find(key);
  if (found == policies_.end()) return std::nullopt;
  return found->second;
}

bool AiFilePolicyRead::hides(std::string_view path) const {
  const bool all_hidden = hides_everything || (own_folders.size() == 1 && own_folders.front() == "/");
  if (all_hidden) {
    const std::string normal = normalize_policy_path(path);
    return !normal.empty() && normal != "/";
  }
  return policy_list_matches(path, own_folders) || policy_list_matches(path, policy.hidden_paths);
}

bool AiFilePolicyRead::blocks_edit(std::string_view path) const {
  return hides(path) || policy_list_matches(path, policy.edit_blocked_paths);
}

bool policy_narrows(const AiFilePolicyRead& before, const AiFilePolicy& after) {
  for (const std::string& hidden : after.hidden_paths) {
    const std::string normal = normalize_policy_path(hidden);
    if (!normal.empty() && !before.hides(normal)) return true;
  }
  for (const std::string& blocked : after.edit_blocked_paths) {
    const std::string normal = normalize_policy_path(blocked);
    if (!normal.empty() && !before.blocks_edit(normal)) return true;
  }
  return false;
}

namespace {

AiFilePolicyRead read_policy_file(const ports::AppPaths& app, const fs::path& root, AiFilePolicyMemory* memory) {
  auto folder = paths::workspace_brain_data_dir(app, root);
  if (!folder.ok()) return failed_read(root, folder.error(), memory);
  const fs::path file = *folder / kAiFilePolicyFileName;
  std::error_code error;
  const fs::file_status status = fs::symlink_status(file, error);
  if (status.type() == fs::file_type::not_found) return good_read(root, {}, memory);
  if (error) return failed_read(root, error.message(), memory);
  (void)tighten_private_file(file);  // an older version left it readable to others
  auto text = read_text_file(file);
  if (!text.ok()) return failed_read(root, text.error(), memory);
  auto policy = parse_ai_file_policy(*text);
  if (!policy.ok()) return failed_read(root, policy.error(), memory);
  return good_read(root, std::move(policy).value(), memory);
}

}  // namespace

AiFilePolicyRead load_ai_file_policy(const ports::AppPaths& app, const fs::path& root, AiFilePolicyMemory* memory) {
  AiFilePolicyRead read = read_policy_file(app, root, memory);
  read.own_folders = paths::own_folders_below(app, root);
  return read;
}

Status save_ai_file_policy(const ports::AppPaths& app, std::string_view root_text, const AiFilePolicy& policy,
                           AiFilePolicyMemory* memory) {
  const fs::path root(trimmed(root_text));
  std::error_code error;
  if (root.empty() || !fs::is_directory(root, error)) return Err(std::string(kPolicyRootNotFolderText));
  auto folder = paths::workspace_brain_data_dir(app, root);
  if (!folder.ok()) return Err(folder.error());
  auto text = records::write_json_text(policy);
  if (!text.ok()) return Err(text.error());
  if (Status written = write_private_file(*folder / kAiFilePolicyFileName, *text); !written.ok()) return written;
  if (memory) memory->remember(root, policy);
  return {};
}

Status check_ai_read_allowed(const ports::AppPaths& app, const fs::path& root, std::string_view target,
                             AiFilePolicyMemory* memory) {
  const AiFilePolicyRead read = load_ai_file_policy(app, root, memory);
  if (read.hides(policy_relative_path(root, target))) return Err(std::string(kPolicyHiddenText), ErrorKind::kRefused);
  return {};
}

Status check_ai_edit_allowed(const ports::AppPaths& app, const fs::path& root, std::string_view target,
                             AiFilePolicyMemory* memory) {
  const AiFilePolicyRead read = load_ai_file_policy(app, root, memory);
  const std::string relative = policy_relative_path(root, target);
  if (read.hides(relative)) return Err(std::string(kPolicyHiddenText), ErrorKind::kRefused);
  if (policy_list_matches(relative, read.policy.edit_blocked_paths)) {
    return Err(std::string(kPolicyEditBlockedText), ErrorKind::kRefused);
  }
  return {};
}

bool is_name_hidden_by_policy(std::string_view name, const AiFilePolicyRead& policy) {
  const std::string_view trimmed_name = trim_white_space(name);
  if (trimmed_name.empty()) return false;
  std::string lowered = "/";
  for (char c : trimmed_name) lowered.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  return policy.hides(lowered);
}

bool is_hidden_by_ai_file_policy(const AiFilePolicyRead& policy, std::string_view path) {
  return policy.hides(path);
}

}  // namespace quorvex::workspace
