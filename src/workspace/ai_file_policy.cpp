#include "workspace/ai_file_policy.h"

#include <utility>

#include "paths/brain_paths.h"
#include "support/files.h"
#include "support/json.h"
#include "support/text.h"

namespace quorvex::workspace {

std::string normalize_policy_path(std::string_view path) {
  std::string text(trim_white_space(path));
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  std::string collapsed;
  collapsed.reserve(text.size() + 1);
  for (char c : text) {
    if (c == '/' && !collapsed.empty() && collapsed.back() == '/') continue;
    collapsed.push_back(c);
  }
  if (collapsed.empty()) return collapsed;
  if (collapsed.front() != '/') collapsed.insert(collapsed.begin(), '/');
  if (collapsed.size() > 1 && collapsed.back() == '/') collapsed.pop_back();
  return collapsed;
}

bool policy_list_matches(std::string_view path, const std::vector<std::string>& entries) {
  const std::string normal = normalize_policy_path(path);
  if (normal.empty()) return false;
  for (const std::string& entry : entries) {
    const std::string prefix = normalize_policy_path(entry);
    if (prefix.empty() || prefix == "/") continue;
    if (normal == prefix) return true;
    if (normal.size() > prefix.size() && normal.compare(0, prefix.size(), prefix) == 0 &&
        normal[prefix.size()] == '/') {
      return true;
    }
  }
  return false;
}

AiFilePolicy parse_ai_file_policy(std::string_view text) {
  const Json document = Json::parse(text.begin(), text.end(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) return {};
  auto policy = records::stored::read_ai_file_policy(document);
  if (!policy.ok()) return {};
  return std::move(policy).value();
}

AiFilePolicy load_ai_file_policy(const ports::AppPaths& app, const std::filesystem::path& root) {
  auto folder = paths::workspace_brain_data_dir(app, root);
  if (!folder.ok()) return {};
  auto text = read_text_file(*folder / kAiFilePolicyFileName);
  if (!text.ok()) return {};
  return parse_ai_file_policy(*text);
}

bool is_hidden_by_ai_file_policy(const AiFilePolicy& policy, std::string_view path) {
  return policy_list_matches(path, policy.hidden_paths);
}

}  // namespace quorvex::workspace
