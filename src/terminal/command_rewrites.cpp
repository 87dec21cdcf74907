#include "terminal/command_rewrites.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>
#include <vector>

#include "paths/path_jail.h"
#include "paths/path_rules.h"
#include "support/text.h"
#include "terminal/command_intent.h"

namespace quorvex::terminal {
namespace {

namespace fs = std::filesystem;

// Quote tracking shared by the scans below: single quotes end at the next single quote, double quotes at the
// next double quote that has no backslash before it.
struct QuoteState {
  bool single = false;
  bool dual = false;
  bool outside() const { return !single && !dual; }
  void step(std::string_view text, std::size_t i) {
    const char c = text[i];
    if (single) {
      single = c != '\'';
    } else if (dual) {
      dual = !(c == '"' && (i == 0 || text[i - 1] != '\\'));
    } else if (c == '\'') {
      single = true;
    } else if (c == '"') {
      dual = true;
    }
  }
};

bool is_white_space_before(std::string_view text, std::size_t i) {
  std::size_t start = i;
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
  if (start == 0) return false;
  --start;
  char32_t code_point = 0;
  return decode_utf8_at(text, start, code_point) == i - start && is_white_space(code_point);
}

// A token may start at i: the start of the text, or after white space, a quote or "=".
bool starts_token(std::string_view text, std::size_t i) {
  if (i == 0) return true;
  const char before = text[i - 1];
  return before == '"' || before == '\'' || before == '=' || is_white_space_before(text, i);
}

// Where a token that starts at `start` ends, by the quotes it stands in.
std::size_t token_end(std::string_view text, std::size_t start, const QuoteState& quotes) {
  std::size_t i = start;
  while (i < text.size()) {
    const char c = text[i];
    if (quotes.single) {
      if (c == '\'') return i;
    } else if (quotes.dual) {
      if (c == '"' && text[i - 1] != '\\') return i;
    } else {
      std::size_t length = 1;
      if (is_white_space_at(text, i, length)) return i;
      if (std::string_view("\"&';<>|").find(c) != std::string_view::npos) return i;
      i += length;
      continue;
    }
    ++i;
  }
  return i;
}

std::vector<std::string> root_anchored_tokens(std::string_view command) {
  std::vector<std::string> tokens;
  QuoteState quotes;
  for (std::size_t i = 0; i < command.size();) {
    if (command[i] == '/' && starts_token(command, i)) {
      const std::size_t end = token_end(command, i, quotes);
      std::string token(command.substr(i, end - i));
      while (!token.empty() && (token.back() == '/' || token.back() == '\\')) token.pop_back();
      if (!token.empty() && std::find(tokens.begin(), tokens.end(), token) == tokens.end()) {
        tokens.push_back(std::move(token));
      }
      i = end;
      continue;
    }
    quotes.step(command, i);
    ++i;
  }
  return tokens;
}

bool ends_token(std::string_view text, std::size_t i) {
  if (i >= text.size()) return true;
  std::size_t length = 1;
  if (is_white_space_at(text, i, length)) return true;
  return std::string_view("\"&'/;<>\\|").find(text[i]) != std::string_view::npos;
}

std::string replace_token(std::string_view command, std::string_view token, std::string_view replacement) {
  std::string out;
  for (std::size_t i = 0; i < command.size();) {
    if (command.compare(i, token.size(), token) == 0 && starts_token(command, i) &&
        ends_token(command, i + token.size())) {
      out += replacement;
      i += token.size();
    } else {
      out += command[i++];
    }
  }
  return out;
}

}  // namespace

std::optional<std::size_t> find_top_level_pipe(std::string_view command) {
  if (command.empty()) return std::nullopt;
  QuoteState quotes;
  int depth = 0;
  std::size_t from = 1;
  switch (command[0]) {
    case '"': quotes.dual = true; break;
    case '\'': quotes.single = true; break;
    case '(':
    case '{': depth = 1; break;
    case ')':
    case '}': depth = -1; break;
    case '|':
      if (command.size() == 1 || (command[1] != '|' && command[1] != '&')) return 0;
      from = 2;
      break;
    default: break;
  }
  for (std::size_t i = from; i < command.size(); ++i) {
    const char c = command[i];
    if (c == '\'' || c == '"') {
      quotes.step(command, i);
      continue;
    }
    if (!quotes.outside()) continue;
    if (c == '(' || c == '{') {
      ++depth;
    } else if (c == ')' || c == '}') {
      --depth;
    } else if (c == '|' && depth == 0 && command[i - 1] != '|' &&
               (i + 1 == command.size() || (command[i + 1] != '|' && command[i + 1] != '&'))) {
      return i;
    }
  }
  return std::nullopt;
}

std::string rewrite_root_anchored_paths(std::string_view command, const fs::path& folder) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const std::string& token : root_anchored_tokens(command)) {
    if (paths::is_absolute_host_path(token)) continue;
    Result<fs::path> placed = paths::confine_to_root(folder, token);
    if (!placed.ok()) continue;
    std::error_code error;
    if (!fs::exists(fs::status(*placed, error))) continue;
    std::string replacement = paths::forward_slashes(to_valid_utf8(placed->native()));
    if (replacement == token) continue;
    pairs.emplace_back(token, std::move(replacement));
  }
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  std::string out(command);
  for (const auto& [token, replacement] : pairs) out = replace_token(out, token, replacement);
  return out;
}

std::string strip_first_segment_pipe(std::string_view command) {
  const TerminalIntent intent = classify_terminal_intent(command);
  if (intent != TerminalIntent::prepare_project && intent != TerminalIntent::verify_project &&
      intent != TerminalIntent::deploy_app) {
    return std::string(command);
  }
  QuoteState quotes;
  int depth = 0;
  std::size_t separator = command.size();
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (quotes.outside()) {
      if (c == '(' || c == '{') {
        ++depth;
      } else if (c == ')' || c == '}') {
        --depth;
      } else if (depth == 0 && (c == ';' || (c == '&' && i + 1 < command.size() && command[i + 1] == '&'))) {
        separator = i;
        break;
      }
    }
    quotes.step(command, i);
  }
  const std::string_view first = command.substr(0, separator);
  const std::optional<std::size_t> pipe = find_top_level_pipe(first);
  if (!pipe) return std::string(command);
  // The segment before the pipe without its trailing white space.
  std::string_view cut = first.substr(0, *pipe);
  const std::string_view kept = trim_white_space(cut);
  cut = kept.empty() ? kept : cut.substr(0, static_cast<std::size_t>(kept.data() + kept.size() - cut.data()));
  if (separator == command.size()) return std::string(cut);
  return std::string(cut) + " " + std::string(command.substr(separator));
}

std::string git_command_with_no_pager(std::string_view command) {
  const std::string_view text = trim_white_space(command);
  if (text.size() <= 3 || !text.starts_with("git ") || text.find("--no-pager") != std::string_view::npos ||
      text.find(" -P") != std::string_view::npos) {
    return std::string(command);
  }
  const std::string_view rest = text.substr(4);
  const std::vector<std::string_view> words = split_command_words(trim_white_space(rest));
  static constexpr std::array<std::string_view, 8> kPaged = {"log",   "tag",    "show",   "diff",
                                                             "blame", "branch", "reflog", "shortlog"};
  if (words.empty() || std::find(kPaged.begin(), kPaged.end(), words.front()) == kPaged.end()) {
    return std::string(command);
  }
  return "git --no-pager " + std::string(rest);
}

}  // namespace quorvex::terminal
