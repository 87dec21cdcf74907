#include "support/text_split.h"

#include <algorithm>
#include <array>

#include "support/text.h"

namespace quorvex {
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
  // Both lists hold words of at most 9 bytes: longer words are never in them.
  if (word.size() > 9) return false;
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

bool is_search_stop_word(std::string_view lower_word) { return listed(lower_word, kStopWords); }
bool is_extension_word(std::string_view lower_word) { return listed(lower_word, kExtensionWords); }

std::vector<std::string> index_tokens(std::string_view text) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !is_token_char(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && is_token_char(text[i])) ++i;
    if (i - start < 2) continue;
    std::string piece = ascii_lower(text.substr(start, i - start));
    if (is_search_stop_word(piece) || is_extension_word(piece)) continue;
    tokens.push_back(std::move(piece));
  }
  return tokens;
}

std::vector<std::string> split_path_lowercase(std::string_view path) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    pieces.push_back(
        ascii_lower(path.substr(start, slash == std::string_view::npos ? path.npos : slash - start)));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return pieces;
}

std::vector<std::string> read_bullet_names(std::string_view text) {
  std::vector<std::string> names;
  for_each_line(text, [&](std::string_view line) {
    std::string_view entry = trim_white_space(line);
    if (!entry.starts_with("- ")) return;
    entry = trim_white_space(entry.substr(2));
    if (std::size_t tags = entry.rfind(" [tags:"); tags != std::string_view::npos) {
      entry = trim_white_space(entry.substr(0, tags));
    }
    if (!entry.empty()) names.emplace_back(entry);
  });
  return names;
}

std::vector<std::string_view> split_white_space_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t code_point = 0;
    const std::size_t length = decode_utf8_at(text, pos, code_point);
    if (length != 0 && is_white_space(code_point)) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, pos - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = pos;
    }
    pos += length == 0 ? 1 : length;
  }
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

std::vector<std::string_view> verify_command_words(std::string_view command) {
  std::vector<std::string_view> words = split_white_space_words(command);
  std::erase_if(words, [](std::string_view word) { return word == "--noEmit" || word == "--no-emit"; });
  return words;
}

}  // namespace quorvex
