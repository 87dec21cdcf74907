#include "terminal/jail_refusal_notes.h"

#include <algorithm>
#include <set>

#include "support/text.h"

namespace quorvex::terminal {
namespace {

namespace fs = std::filesystem;

// The refusals the kernel gives for what the jail keeps: a covered file or folder (no permissions), a
// read-only mount, a mount that cannot be removed or renamed.
constexpr std::string_view kRefusals[] = {"Permission denied", "Read-only file system", "Device or resource busy",
                                          "Operation not permitted"};

// How many notes one command's output gets at most: each names a path, and a loop over many files
// would otherwise repeat the same cause.
constexpr std::size_t kMaxNotes = 8;

bool is_at_or_beneath(const fs::path& path, const fs::path& folder) {
  auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return f == folder.end();
}

bool lies_in_any(const fs::path& path, const std::vector<fs::path>& entries) {
  for (const fs::path& entry : entries) {
    if (!entry.empty() && is_at_or_beneath(path, entry.lexically_normal())) return true;
  }
  return false;
}

// The words of a line that may be paths: its pieces between colons and blanks, quotes taken away.
std::vector<std::string> path_words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    while (!word.empty() && (word.back() == '\'' || word.back() == '"' || word.back() == '`' || word.back() == ',' ||
                             word.back() == ')')) {
      word.pop_back();
    }
    std::size_t start = 0;
    while (start < word.size() && (word[start] == '\'' || word[start] == '"' || word[start] == '`' ||
                                   word[start] == '(')) {
      ++start;
    }
    // Typographic quotes (GNU tools in a UTF-8 locale): ‘ ’ “ ”.
    std::string cut = word.substr(start);
    for (const std::string_view quote : {"\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9C", "\xE2\x80\x9D"}) {
      if (cut.starts_with(quote)) cut.erase(0, quote.size());
      if (cut.ends_with(quote)) cut.erase(cut.size() - quote.size());
    }
    if (!cut.empty()) words.push_back(std::move(cut));
    word.clear();
  };
  for (const char c : line) {
    if (c == ':' || c == ' ' || c == '\t' || c == '\r') {
      flush();
    } else {
      word += c;
    }
  }
  flush();
  return words;
}

std::string note_for(const fs::path& path, const char* cause) {
  return std::string(kJailRefusalNoteOpening) + path.string() + ": " + cause + " It is not the file's own permissions.]";
}

}  // namespace

bool is_jail_note(std::string_view line) {
  const std::string_view text = trim_white_space(line);
  return (text.starts_with(kJailRefusalNoteOpening) || text.starts_with(kMovedAsideNoteOpening)) && text.ends_with(']');
}

std::vector<std::string> jail_refusal_notes(std::string_view output, const fs::path& cwd, const JailKeptPaths& kept) {
  std::vector<std::string> notes;
  std::set<fs::path> told;
  std::size_t at = 0;
  while (at < output.size() && notes.size() < kMaxNotes) {
    std::size_t end = output.find('\n', at);
    if (end == std::string_view::npos) end = output.size();
    const std::string_view line = output.substr(at, end - at);
    at = end + 1;
    if (std::none_of(std::begin(kRefusals), std::end(kRefusals),
                     [&](std::string_view refusal) { return line.find(refusal) != std::string_view::npos; })) {
      continue;
    }
    for (const std::string& word : path_words(line)) {
      if (notes.size() >= kMaxNotes) break;
      const fs::path named(word);
      const fs::path path = (named.is_absolute() ? named : cwd / named).lexically_normal();
      if (told.contains(path)) continue;
      const char* cause = nullptr;
      if (lies_in_any(path, kept.own_folders)) {
        cause = "it is in one of Quorvex's own folders (its settings, keys and stores), which no tool or command may "
                "reach.";
      } else if (lies_in_any(path, kept.hidden)) {
        cause = "the folder's AI file policy hides it, so no tool or command may read, change, copy or remove it.";
      } else if (lies_in_any(path, kept.read_only)) {
        cause = "no command may change it: the folder's AI file policy blocks it from edits, or git reads it as "
                "settings or runs it as a hook (which your own git would later run).";
      } else if (lies_in_any(path, kept.read_only_folders)) {
        cause = "the folder is bound to this chat read-only.";
      }
      if (cause == nullptr) continue;
      told.insert(path);
      notes.push_back(note_for(path, cause));
    }
  }
  return notes;
}

}  // namespace quorvex::terminal
