#include "workspace/index_token.h"

#include <algorithm>
#include <array>

#include "paths/path_jail.h"
#include "paths/prompt_path.h"

namespace quorvex::workspace {
namespace {

constexpr std::array<std::string_view, 86> kStopWords = {
    "a",    "an",    "the",   "and",    "or",     "to",    "of",    "in",    "on",        "for",  "with",
    "is",   "are",   "be",    "as",     "at",     "by",    "from",  "that",  "this",      "it",   "its",
    "into", "than",  "then",  "when",   "what",   "which", "who",   "how",   "do",        "does", "did",
    "can",  "will",  "would", "should", "could",  "may",   "might", "not",   "no",        "yes",  "if",
    "else", "so",    "but",   "also",   "just",   "only",  "all",   "any",   "each",      "add",  "make",
    "use",  "using", "used",  "please", "need",   "needs", "want",  "file",  "files",     "code", "new",
    "via",  "per",   "up",    "out",    "our",    "your",  "their", "there", "here",      "have", "has",
    "had",  "been",  "was",   "were",   "string", "true",  "false", "null",  "undefined",
};

constexpr std::array<std::string_view, 36> kExtensionWords = {
    "cjs",  "css",  "cts",  "gif",    "go",   "htm", "html", "jpeg", "jpg", "js",   "json", "jsonc",
    "jsx",  "less", "lock", "map",    "md",   "mdx", "mjs",  "mts",  "png", "py",   "rb",   "rs",
    "sass", "scss", "svg",  "svelte", "toml", "ts",  "tsx",  "txt",  "vue", "webp", "yaml", "yml",
};

bool listed(std::string_view word, const auto& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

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
  if (listed(token, kStopWords) || listed(token, kExtensionWords)) return;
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
