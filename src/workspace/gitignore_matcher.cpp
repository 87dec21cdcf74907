#include "workspace/gitignore_matcher.h"

#include <cctype>
#include <utility>

namespace quorvex::workspace {

namespace {

// The outcomes of matching, as git's wildmatch has them: besides a match or
// not, a pattern can fail for every later position of the text too, which
// stops the callers' retries early (and makes a broken bracket class match
// nothing at all).
enum class Wild { kMatch, kNoMatch, kAbortAll, kAbortToDoubleStar };

bool in_named_class(std::string_view name, unsigned char c, bool& known) {
  known = true;
  if (name == "alnum") return std::isalnum(c) != 0;
  if (name == "alpha") return std::isalpha(c) != 0;
  if (name == "blank") return c == ' ' || c == '\t';
  if (name == "cntrl") return std::iscntrl(c) != 0;
  if (name == "digit") return std::isdigit(c) != 0;
  if (name == "graph") return std::isgraph(c) != 0;
  if (name == "lower") return std::islower(c) != 0;
  if (name == "print") return std::isprint(c) != 0;
  if (name == "punct") return std::ispunct(c) != 0;
  if (name == "space") return std::isspace(c) != 0;
  if (name == "upper") return std::isupper(c) != 0;
  if (name == "xdigit") return std::isxdigit(c) != 0;
  known = false;
  return false;
}

// One bracket class starting at glob[pos] == '[' against the character c.
// Sets `next` to the position after the closing "]". A class without its "]",
// an escape at the end or an unknown "[:name:]" aborts the whole match.
Wild match_class(std::string_view glob, std::size_t& pos, unsigned char c) {
  std::size_t p = pos + 1;
  auto at = [&](std::size_t i) -> unsigned char { return i < glob.size() ? glob[i] : '\0'; };
  unsigned char p_ch = at(p);
  if (p_ch == '^') p_ch = '!';
  const bool negated = p_ch == '!';
  if (negated) p_ch = at(++p);
  unsigned char prev = 0;
  bool matched = false;
  do {
    if (p_ch == '\0') return Wild::kAbortAll;
    if (p_ch == '\\') {
      p_ch = at(++p);
      if (p_ch == '\0') return Wild::kAbortAll;
      if (c == p_ch) matched = true;
    } else if (p_ch == '-' && prev != 0 && at(p + 1) != '\0' && at(p + 1) != ']') {
      p_ch = at(++p);
      if (p_ch == '\\') {
        p_ch = at(++p);
        if (p_ch == '\0') return Wild::kAbortAll;
      }
      if (prev <= c && c <= p_ch) matched = true;
      p_ch = 0;  // a range is never the low end of another
    } else if (p_ch == '[' && at(p + 1) == ':') {
      const std::size_t name_start = p + 2;
      std::size_t q = name_start;
      while (at(q) != '\0' && at(q) != ']') ++q;
      if (at(q) == '\0') return Wild::kAbortAll;
      if (q < name_start + 1 || at(q - 1) != ':') {
        // No ":]": the "[" is an ordinary member.
        p_ch = '[';
        if (c == p_ch) matched = true;
      } else {
        bool known = false;
        if (in_named_class(glob.substr(name_start, q - 1 - name_start), c, known)) matched = true;
        if (!known) return Wild::kAbortAll;
        p = q;
        p_ch = 0;
      }
    } else if (c == p_ch) {
      matched = true;
    }
    prev = p_ch;
    p_ch = at(++p);
  } while (p_ch != ']');
  pos = p + 1;
  if (matched == negated || c == '/') return Wild::kNoMatch;
  return Wild::kMatch;
}

// git's wildmatch with pathname semantics: "*", "?" and classes never match "/",
// "**" matches across folders only as a whole component ("**/", "/**/", "/**").
Wild match_from(std::string_view glob, std::size_t gi, std::string_view text, std::size_t ti) {
  auto text_at = [&](std::size_t i) -> unsigned char { return i < text.size() ? text[i] : '\0'; };
  for (; gi < glob.size(); ++gi, ++ti) {
    unsigned char g = glob[gi];
    unsigned char t = text_at(ti);
    if (t == '\0' && g != '*') return Wild::kAbortAll;
    switch (g) {
      case '\\':
        g = gi + 1 < glob.size() ? glob[++gi] : '\0';
        if (t != g) return Wild::kNoMatch;
        continue;
      case '?':
        if (t == '/') return Wild::kNoMatch;
        continue;
      case '[': {
        std::size_t next = gi;
        const Wild verdict = match_class(glob, next, t);
        if (verdict != Wild::kMatch) return verdict;
        gi = next - 1;
        continue;
      }
      case '*': {
        bool match_slash = false;
        if (gi + 1 < glob.size() && glob[gi + 1] == '*') {
          const std::size_t first = gi;
          while (gi + 1 < glob.size() && glob[gi + 1] == '*') ++gi;
          const std::size_t after = gi + 1;
          const bool at_start = first == 0 || glob[first - 1] == '/';
          const bool at_end = after == glob.size() || glob[after] == '/' ||
                              (glob[after] == '\\' && after + 1 < glob.size() && glob[after + 1] == '/');
          if (at_start && at_end) {
            if (after < glob.size() && glob[after] == '/' &&
                match_from(glob, after + 1, text, ti) == Wild::kMatch) {
              return Wild::kMatch;
            }
            match_slash = true;
          }
        }
        const std::size_t rest = gi + 1;
        if (rest == glob.size()) {
          // A trailing "**" matches everything; a trailing "*" only the rest of one name.
          if (!match_slash && text.find('/', ti) != std::string_view::npos) return Wild::kNoMatch;
          return Wild::kMatch;
        }
        if (!match_slash && glob[rest] == '/') {
          // "*/": the rest of this name, then the slash.
          const std::size_t slash = text.find('/', ti);
          if (slash == std::string_view::npos) return Wild::kNoMatch;
          ti = slash - 1;
          continue;
        }
        for (;; ++ti) {
          if (ti >= text.size()) break;
          const Wild verdict = match_from(glob, rest, text, ti);
          if (verdict != Wild::kNoMatch) {
            if (!match_slash || verdict != Wild::kAbortToDoubleStar) return verdict;
          } else if (!match_slash && text[ti] == '/') {
            return Wild::kAbortToDoubleStar;
          }
        }
        return Wild::kAbortAll;
      }
      default:
        if (t != g) return Wild::kNoMatch;
        continue;
    }
  }
  return ti >= text.size() ? Wild::kMatch : Wild::kNoMatch;
}

}  // namespace

bool wildmatch(std::string_view glob, std::string_view text) {
  return match_from(glob, 0, text, 0) == Wild::kMatch;
}

bool GitignoreMatcher::add_line(std::string_view line) {
  std::string text(line);
  if (!text.empty() && text.back() == '\r') text.pop_back();
  // Trailing blanks end a pattern unless escaped; a backslash escapes the
  // character after it, so the blank that ends a\\<blank> is not escaped.
  std::size_t trailing_blanks = std::string::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') {
      if (trailing_blanks == std::string::npos) trailing_blanks = i;
      continue;
    }
    trailing_blanks = std::string::npos;
    if (text[i] == '\\') ++i;
  }
  if (trailing_blanks != std::string::npos) text.resize(trailing_blanks);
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
