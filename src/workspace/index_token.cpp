#include "workspace/index_token.h"

#include <algorithm>

#include "paths/path_jail.h"
#include "paths/prompt_path.h"
#include "support/text_split.h"

namespace quorvex::workspace {
namespace {

std::string_view trim_char(std::string_view text, char c) {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

}  // namespace

void push_unseen(std::vector<std::string>& list, std::unordered_set<std::string>& seen,
                 std::string_view text) {
  if (seen.insert(std::string(text)).second) list.emplace_back(text);
}

void push_concern_token(std::vector<std::string>& tokens, std::string_view raw_word) {
  if (tokens.size() >= kMaxConcernTokens) return;
  std::string_view word = trim_white_space(raw_word);
  word = trim_char(word, '`');
  word = trim_char(word, '"');
  word = trim_char(word, '\'');
  while (!word.empty() && word.front() == '/') word.remove_prefix(1);
  word = trim_white_space(word);
  if (word.empty()) return;
  const std::string token = ascii_lower(word);
  if (token.size() < 2 || token.size() > 255) return;
  if (is_search_stop_word(token) || is_extension_word(token)) return;
  if (std::find(tokens.begin(), tokens.end(), token) != tokens.end()) return;
  tokens.push_back(token);
}

void push_import_specifier(std::vector<std::string>& list, std::unordered_set<std::string>& seen,
                           std::string_view specifier) {
  if (specifier.size() < 3 || specifier.size() > 240) return;
  push_unseen(list, seen, specifier);
}

void push_existing_prompt_path(const std::filesystem::path& root, std::vector<std::string>& list,
                               std::string_view relative_path) {
  // Only paths inside the root are probed: a ".." or a link that leads out is not listed.
  auto confined = paths::confine_to_root(root, relative_path);
  if (!confined.ok()) return;
  std::error_code error;
  if (!std::filesystem::exists(*confined, error)) return;
  std::string prompt = paths::to_prompt_path(root, *confined);
  if (prompt.empty() || std::find(list.begin(), list.end(), prompt) != list.end()) return;
  list.push_back(std::move(prompt));
}

std::string glimmerod_create_error(const std::filesystem::path& path, const std::error_code& error) {
  return "glimmerod.analyze: create " + path.string() + ": " + error.message();
}

std::string glimmerod_extract_error(const std::filesystem::path& path, const std::error_code& error) {
  return "glimmerod.analyze: extract " + path.string() + ": " + error.message();
}

}  // namespace quorvex::workspace
