#include "workspace/gitignore_matcher.h"

#include <optional>
#include <utility>

namespace quorvex::workspace {

namespace {

// Matches one bracket class at glob[pos] ("[" already seen at pos) against c.
// Returns the position after "]" and whether c matched; none when unterminated.
std::optional<std::pair<std::size_t, bool>> match_class(std::string_view glob, std::size_t pos, char c) {
  std::size_t i = pos + 1;
  bool negated = false;
  if (i < glob.size() && (glob[i] == '!' || glob[i] == '^')) {
    negated = true;
    ++i;
  }
  bool matched = false;
  bool first = true;
  while (i < glob.size() && (glob[i] != ']' || first)) {
    first = false;
    char low = glob[i];
    if (low == '\\' && i + 1 < glob.size()) low = glob[++i];
    char high = low;
    if (i + 2 < glob.size() && glob[i + 1] == '-' && glob[i + 2] != ']') {
      high = glob[i + 2];
      if (high == '\\' && i + 3 < glob.size()) {
        high = glob[i + 3];
        ++i;
      }
      i += 2;
    }
    if (low <= c && c <= high) matched = true;
    ++i;
  }
  if (i >= glob.size()) return std::nullopt;
  return std::pair{i + 1, matched != negated};
}

bool match_from(std::string_view glob, std::size_t gi, std::string_view text, std::size_t ti) {
  while (gi < glob.size()) {
    const char g = glob[gi];
    if (g == '*') {
      const bool double_star = gi + 1 < glob.size() && glob[gi + 1] == '*' &&
                               (gi == 0 || glob[gi - 1] == '/') &&
                               (gi + 2 == glob.size() || glob[gi + 2] == '/');
      if (double_star) {
        if (gi + 2 == glob.size()) return true;  // "**" at the end: everything below
        const std::size_t rest = gi + 3;         // after "**/": zero or more folders
        if (match_from(glob, rest, text, ti)) return true;
        for (std::size_t k = ti; k < text.size(); ++k) {
          if (text[k] == '/' && match_from(glob, rest, text, k + 1)) return true;
        }
        return false;
      }
      while (gi < glob.size() && glob[gi] == '*') ++gi;
      for (std::size_t k = ti; k <= text.size(); ++k) {
        if (match_from(glob, gi, text, k)) return true;
        if (k < text.size() && text[k] == '/') break;
      }
      return false;
    }
    if (ti >= text.size()) return false;
    const char t = text[ti];
    if (g == '?') {
      if (t == '/') return false;
    } else if (g == '[') {
      auto cls = match_class(glob, gi, t);
      if (cls) {
        if (t == '/' || !cls->second) return false;
        gi = cls->first;
        ++ti;
        continue;
      }
      if (t != '[') return false;  // an unterminated "[" is a plain character
    } else if (g == '\\' && gi + 1 < glob.size()) {
      if (glob[++gi] != t) return false;
    } else if (g != t) {
      return false;
    }
    ++gi;
    ++ti;
  }
  return ti == text.size();
}

}  // namespace

bool wildmatch(std::string_view glob, std::string_view text) { return match_from(glob, 0, text, 0); }

bool GitignoreMatcher::add_line(std::string_view line) {
  std::string text(line);
  if (!text.empty() && text.back() == '\r') text.pop_back();
  // Trailing blanks end a pattern unless escaped.
  while (!text.empty() && text.back() == ' ' && !(text.size() >= 2 && text[text.size() - 2] == '\\')) {
    text.pop_back();
  }
  if (text.empty() || text.front() == '#') return false;
  Pattern pattern;
  if (text.front() == '!') {
    pattern.negated = true;
    text.erase(0, 1);
  } else if (text.size() >= 2 && text[0] == '\\' && (text[1] == '!' || text[1] == '#')) {
    text.erase(0, 1);
  }
  if (!text.empty() && text.back() == '/') {
    pattern.folder_only = true;
    text.pop_back();
  }
  if (text.empty() || (text.back() == '\\' && (text.size() < 2 || text[text.size() - 2] != '\\')))
    return false;
  pattern.anchored = text.find('/') != std::string::npos;
  if (text.front() == '/') text.erase(0, 1);
  if (text.empty()) return false;
  pattern.glob = std::move(text);
  patterns_.push_back(std::move(pattern));
  return true;
}

IgnoreMatch GitignoreMatcher::matched(std::string_view relative_path, bool is_folder) const {
  while (!relative_path.empty() && relative_path.front() == '/') relative_path.remove_prefix(1);
  while (!relative_path.empty() && relative_path.back() == '/') relative_path.remove_suffix(1);
  if (relative_path.empty()) return IgnoreMatch::None;
  const std::size_t slash = relative_path.rfind('/');
  const std::string_view name =
      slash == std::string_view::npos ? relative_path : relative_path.substr(slash + 1);
  for (auto it = patterns_.rbegin(); it != patterns_.rend(); ++it) {
    if (it->folder_only && !is_folder) continue;
    if (wildmatch(it->glob, it->anchored ? relative_path : name)) {
      return it->negated ? IgnoreMatch::Whitelist : IgnoreMatch::Ignore;
    }
  }
  return IgnoreMatch::None;
}

}  // namespace quorvex::workspace
