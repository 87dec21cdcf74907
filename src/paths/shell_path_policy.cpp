#include "paths/shell_path_policy.h"

#include <fnmatch.h>
#include <glob.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "paths/path_jail.h"
#include "paths/path_rules.h"
#include "paths/shell_words.h"
#include "paths/system_folders.h"

namespace quorvex::paths {
namespace {

namespace fs = std::filesystem;

enum class Access { Read, Write };

// A path-like piece of a word, as written (quotes removed).
struct Candidate {
  std::string text;
  std::vector<bool> literal;
  Access access = Access::Read;
  // How a refusal names it: the text, or the whole word as written when it holds a substitution.
  std::string shown;
};

constexpr std::string_view kTempRoots[] = {"/tmp", "/var/folders", "/private/tmp", "/private/var/folders"};
constexpr std::string_view kStandardStreams[] = {"/dev/null", "/dev/stdin", "/dev/stdout", "/dev/stderr"};

// Programs whose path operands all change: every operand is a write target.
const std::set<std::string, std::less<>> kChangeAllOperands = {
    "rm",  "rmdir",  "unlink", "touch",  "mkdir", "chmod", "chown",  "chgrp",   "truncate", "shred", "mv",
    "tee", "mkfifo", "mknod",  "rename", "tar",   "unzip", "chattr", "setfacl", "patch",    "link"};
// Programs that write their last operand (or the -t folder) and read the others.
// A hard link (ln without -s, link) makes its source writable through the new name, so both change.
const std::set<std::string, std::less<>> kChangeDestination = {"cp", "install", "rsync", "ln", "scp"};
// Wrappers and reserved words after which the next word is the program.
const std::set<std::string, std::less<>> kWrappers = {
    "env", "nohup", "time", "nice", "command", "exec", "builtin", "xargs", "stdbuf", "timeout",
    "{",   "}",     "!",    "if",   "then",    "else", "elif",    "do",    "while",  "until"};
const std::set<std::string, std::less<>> kFindActions = {"-delete", "-exec",    "-execdir", "-ok", "-okdir",
                                                         "-fprint", "-fprint0", "-fprintf", "-fls"};

bool has_prefix(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool is_identifier(std::string_view text) {
  if (text.empty() || std::isdigit(static_cast<unsigned char>(text.front()))) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

bool is_url_scheme(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front()))) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '.' || c == '-';
  });
}

// Characters that continue a path name: a "/" after one of them is inside a path, not the start of one.
bool continues_path(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("._-~+/%$})").find(c) != std::string_view::npos ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool ends_embedded_path(char c) {
  return std::string_view(" \t\n'\"`:,;()[]{}<>|&=").find(c) != std::string_view::npos;
}

std::string basename_of(std::string_view word) {
  const std::size_t slash = word.rfind('/');
  return std::string(slash == std::string_view::npos ? word : word.substr(slash + 1));
}

Candidate slice(const ShellWord& word, std::size_t from, std::size_t to, Access access) {
  Candidate out;
  out.text = word.text.substr(from, to - from);
  out.literal.assign(word.literal.begin() + static_cast<std::ptrdiff_t>(from),
                     word.literal.begin() + static_cast<std::ptrdiff_t>(to));
  out.access = access;
  out.shown = out.text.find("$()") == std::string::npos ? out.text : word.raw;
  return out;
}

// A URL names no local path, except a file URL, whose path is returned. True when `from` starts a URL.
bool url_at(const ShellWord& word, std::size_t from, Access access, std::vector<Candidate>& out) {
  const std::size_t scheme_end = word.text.find("://", from);
  if (scheme_end == std::string::npos ||
      !is_url_scheme(std::string_view(word.text).substr(from, scheme_end - from))) {
    return false;
  }
  if (word.text.compare(from, scheme_end - from, "file") == 0) {
    out.push_back(slice(word, scheme_end + 3, word.text.size(), access));
  }
  return true;
}

// The value of an option or assignment, and each piece of a ":"-separated list in it.
void add_value_candidates(const ShellWord& word, std::size_t start, Access access,
                          std::vector<Candidate>& out) {
  const std::size_t end = word.text.size();
  if (start >= end || url_at(word, start, access, out)) return;
  out.push_back(slice(word, start, end, access));
  std::size_t piece = start;
  if (word.text.find(':', start) == std::string::npos) return;
  for (std::size_t i = start; i <= end; ++i) {
    if (i == end || word.text[i] == ':') {
      if (i > piece) out.push_back(slice(word, piece, i, access));
      piece = i + 1;
    }
  }
}

// Every piece of a word that may name a path.
void add_word_candidates(const ShellWord& word, Access access, std::vector<Candidate>& out) {
  const std::string& text = word.text;
  if (text.empty()) return;
  if (text.front() == '-') {
    if (text == "-" || text == "--") return;
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) {
      add_value_candidates(word, equals + 1, access, out);
    } else if (text.size() > 2 && text[1] != '-') {
      // A short option with its value attached: -I/usr/include, -o../out.
      const std::string_view value = std::string_view(text).substr(2);
      if (value.find('/') != std::string_view::npos || value == ".." || value.front() == '~') {
        out.push_back(slice(word, 2, text.size(), access));
      }
    }
  } else {
    if (url_at(word, 0, access, out)) return;
    out.push_back(slice(word, 0, text.size(), access));
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos && equals > 0 && text.find('/') > equals) {
      add_value_candidates(word, equals + 1, access, out);
    }
  }
  // Paths embedded after a separator: @/etc/x, key:/x, "open('/etc/x')", "open('../x')",
  // "open('$HOME/x')".
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (continues_path(text[i - 1])) continue;
    const bool dot_dot = text.compare(i, 2, "..") == 0 &&
                         (i + 2 == text.size() || text[i + 2] == '/' || ends_embedded_path(text[i + 2]));
    const bool expansion = text[i] == '$' && !word.literal[i];
    if (text[i] != '/' && !dot_dot && !expansion) continue;
    std::size_t end = i;
    if (expansion && text.compare(i, 2, "${") == 0) end = std::min(text.find('}', i), text.size());
    while (end < text.size() && !ends_embedded_path(text[end])) ++end;
    std::size_t scheme_start = i - 1;
    if (text[i - 1] == ':' && text.compare(i, 2, "//") == 0) {
      while (scheme_start > 0 && is_url_scheme(std::string_view(text).substr(scheme_start - 1, 1)))
        --scheme_start;
      const std::string_view scheme = std::string_view(text).substr(scheme_start, i - 1 - scheme_start);
      if (is_url_scheme(scheme) && scheme != "file") {
        i = end;
        continue;
      }
    }
    out.push_back(slice(word, i, end, access));
    i = end;
  }
}

bool has_active(const Candidate& candidate, std::string_view chars) {
  for (std::size_t i = 0; i < candidate.text.size(); ++i) {
    if (!candidate.literal[i] && chars.find(candidate.text[i]) != std::string_view::npos) return true;
  }
  return false;
}

struct Segment {
  std::vector<ShellWord> words;
  std::vector<std::pair<std::string, ShellWord>> redirects;
};

// A folder the command may be working in. `temp_open` when it was reached by a
// path written as a temporary-folder path, so relative paths there count as such.
struct WorkFolder {
  fs::path path;
  bool temp_open = false;
  bool operator==(const WorkFolder&) const = default;
};

// A concrete path a candidate stands for.
struct Concrete {
  fs::path path;
  bool temp_open = false;
};

const std::set<std::string, std::less<>> kShells = {"sh", "bash", "zsh", "dash", "ksh"};

class PolicyCheck {
 public:
  PolicyCheck(const records::ChatBinding& binding, const fs::path& home, const fs::path& start_folder) {
    add_folder(binding.main);
    for (const records::BoundFolder& folder : binding.attached) add_folder(folder);
    if (start_folder.empty()) {
      if (auto main = real_folder(binding.main.folder)) cwds_.push_back({*main, false});
    } else if (auto start = real_folder(start_folder.string()); start && holding_folder(folders_, *start)) {
      cwds_.push_back({*start, false});
    } else {
      start_refused_ = start_folder.string();
    }
    if (!home.empty()) home_ = home.string();
    for (std::string_view root : kSystemProgramFolders) add_root(system_roots_, root);
    for (std::string_view root : kTempRoots) add_root(temp_roots_, root);
  }

  ShellPathVerdict run(std::string_view command) {
    if (start_refused_) return escape(*start_refused_);
    if (cwds_.empty()) return escape("/");
    check_command(command);
    if (escape_) return escape(*escape_);
    if (!read_only_.empty()) return {ShellPathVerdict::Kind::ReadOnlyPaths, {}, read_only_};
    return {};
  }

 private:
  void check_command(std::string_view command) {
    Segment segment;
    std::optional<std::string> pending_redirect;
    std::string previous_separator;
    for (ShellToken& token : tokenize_shell_command(command)) {
      if (escape_) return;
      if (token.kind == ShellTokenKind::Separator) {
        check_segment(segment, previous_separator, token.op);
        end_of_segment(token.op);
        segment = {};
        pending_redirect.reset();
        previous_separator = token.op;
        // A subshell's folder changes end with it.
        if (token.op == "(" || token.op == "$(") {
          saved_.push_back({cwds_, chain_fallback_});
          chain_fallback_.clear();
        } else if (token.op == ")" && !saved_.empty()) {
          cwds_ = std::move(saved_.back().first);
          chain_fallback_ = std::move(saved_.back().second);
          saved_.pop_back();
        }
      } else if (token.kind == ShellTokenKind::Redirect) {
        pending_redirect = token.op;
      } else if (pending_redirect) {
        segment.redirects.emplace_back(*pending_redirect, std::move(token.word));
        pending_redirect.reset();
      } else {
        segment.words.push_back(std::move(token.word));
      }
    }
    if (!escape_) check_segment(segment, previous_separator, "");
    end_of_segment("");
  }

  // Past the end of an "a && b && c" chain a folder change inside it may not have run.
  void end_of_segment(const std::string& separator) {
    if (separator == "&&" || separator == "|" || separator == "|&") return;
    for (WorkFolder& folder : chain_fallback_) add_work_folder(std::move(folder));
    chain_fallback_.clear();
  }

  void add_work_folder(WorkFolder folder) {
    if (std::find(cwds_.begin(), cwds_.end(), folder) == cwds_.end()) cwds_.push_back(std::move(folder));
  }

  // A command string run by a nested shell, checked as a subshell of this one.
  void check_nested(const std::string& command, bool subshell) {
    if (depth_ >= kMaxDepth) return refuse(command);
    ++depth_;
    const std::vector<WorkFolder> before = cwds_;
    std::vector<WorkFolder> fallback = std::move(chain_fallback_);
    chain_fallback_.clear();
    check_command(command);
    if (subshell) cwds_ = before;
    for (WorkFolder& folder : fallback) chain_fallback_.push_back(std::move(folder));
    --depth_;
  }

  static std::optional<fs::path> real_folder(const std::string& folder) {
    if (folder.empty()) return std::nullopt;
    std::error_code error;
    const fs::path absolute = fs::absolute(folder, error);
    if (error) return std::nullopt;
    return resolve_real_path(normalize_path_lexically(absolute));
  }

  void add_folder(const records::BoundFolder& folder) {
    if (auto real = real_folder(folder.folder)) {
      folders_.push_back(*real);
      writable_.push_back(folder.is_writable);
    }
  }

  static void add_root(std::vector<fs::path>& roots, std::string_view root) {
    if (auto real = resolve_real_path(std::string(root))) roots.push_back(*real);
  }

  static ShellPathVerdict escape(const std::string& token) {
    return {ShellPathVerdict::Kind::Escape, shell_path_escape_error(token), {}};
  }

  void refuse(const std::string& token) {
    if (!escape_) escape_ = token;
  }

  static bool within_any(const std::vector<fs::path>& roots, const fs::path& real) {
    return std::any_of(roots.begin(), roots.end(),
                       [&](const fs::path& root) { return path_is_within(root, real); });
  }

  // Judges one concrete path (absolute, as the program will receive it). The
  // temporary folders are open only to paths written as such, not to a ".." or
  // a "~" that happens to lead there.
  bool check_path(const Concrete& concrete, Access access) {
    const std::string lexical = normalize_path_lexically(concrete.path).generic_string();
    for (std::string_view stream : kStandardStreams) {
      if (lexical == stream) return true;
    }
    const std::optional<fs::path> real = resolve_real_path(concrete.path);
    if (!real) return false;
    if (auto holder = holding_folder(folders_, *real)) {
      if (!writable_[*holder]) {
        const std::string text = real->generic_string();
        if (std::find(read_only_.begin(), read_only_.end(), text) == read_only_.end())
          read_only_.push_back(text);
      }
      return true;
    }
    if (concrete.temp_open && within_any(temp_roots_, *real)) {
      for (std::string_view root : kTempRoots) {
        if (lexical == root || has_prefix(lexical, std::string(root) + "/")) return true;
      }
    }
    return access == Access::Read && within_any(system_roots_, *real);
  }

  // The concrete paths a candidate stands for, from every folder the command may be in;
  // none when it cannot be known (an expansion that leads the path).
  std::optional<std::vector<Concrete>> concrete_paths(const Candidate& candidate) const {
    const std::string& text = candidate.text;
    std::vector<WorkFolder> bases;  // what a leading expansion gives
    std::string rest = text;
    if (text.front() == '~' && !candidate.literal.front()) {
      const std::size_t slash = text.find('/');
      const std::string name = text.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
      rest = slash == std::string::npos ? "" : text.substr(slash);
      if (name.empty() && home_) {
        bases.push_back({*home_, false});
      } else if (name == "+") {
        bases = cwds_;
      } else {
        return std::nullopt;
      }
    } else if (text.front() == '$' && !candidate.literal.front()) {
      std::size_t end = 1;
      std::string name;
      if (text.compare(1, 2, "()") == 0) {
        end = 3;
      } else if (text.size() > 1 && text[1] == '{') {
        end = std::min(text.find('}'), text.size() - 1) + 1;
        name = text.substr(2, end - 3);
      } else {
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
          ++end;
        name = text.substr(1, end - 1);
      }
      rest = text.substr(end);
      if (name == "HOME" && home_) {
        bases.push_back({*home_, false});
      } else if (name == "PWD") {
        bases = cwds_;
      } else if (!rest.empty() && rest.front() == '/') {
        return std::nullopt;
      } else {
        return std::vector<Concrete>{};  // a value this check cannot see, not a path it can place
      }
    }
    std::vector<Concrete> out;
    if (!bases.empty()) {
      for (const WorkFolder& base : bases)
        out.push_back({fs::path(base.path.string() + rest), base.temp_open});
    } else if (text.front() == '/') {
      out.push_back({fs::path(text), true});
    } else {
      for (const WorkFolder& cwd : cwds_) out.push_back({cwd.path / text, cwd.temp_open});
    }
    if (has_active(candidate, "*?[")) expand_globs(out);
    return out;
  }

  // Adds what a glob names: the files it matches now, and the pattern with every
  // component that could match ".." (".*", ".?") taken as "..".
  static void expand_globs(std::vector<Concrete>& paths) {
    const std::vector<Concrete> patterns = paths;
    for (const Concrete& pattern : patterns) {
      fs::path dotted;
      for (const fs::path& part : pattern.path) {
        const bool globbed = part.native().find_first_of("*?[") != std::string::npos;
        dotted /= globbed && ::fnmatch(part.c_str(), "..", FNM_PERIOD) == 0 ? fs::path("..") : part;
      }
      paths.push_back({dotted, pattern.temp_open});
      glob_t found{};
      if (::glob(pattern.path.c_str(), GLOB_NOSORT, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i)
          paths.push_back({found.gl_pathv[i], pattern.temp_open});
      }
      ::globfree(&found);
    }
  }

  void check_candidate(const Candidate& candidate) {
    if (candidate.text.empty() || escape_) return;
    const auto paths = concrete_paths(candidate);
    if (!paths) return refuse(candidate.shown);
    for (const Concrete& path : *paths) {
      if (!check_path(path, candidate.access)) return refuse(candidate.shown);
    }
  }

  // A folder change: its target must be checkable and allowed. How it moves the
  // command: in a pipeline or in the background it runs in a subshell and moves
  // nothing; followed by "&&" the rest of the chain runs only where it went
  // (after the chain, either folder); otherwise it adds a folder, since it may fail.
  enum class FolderMove { None, Chain, Add };
  void change_folder(const std::vector<ShellWord>& words, std::size_t program, FolderMove move) {
    std::size_t i = program + 1;
    while (i < words.size() && words[i].text.size() > 1 && words[i].text.front() == '-' &&
           words[i].text != "--")
      ++i;
    if (i < words.size() && words[i].text == "--") ++i;
    Candidate target;
    if (i < words.size()) {
      target = slice(words[i], 0, words[i].text.size(), Access::Read);
    } else {
      target.text = "~";
      target.literal = {false};
      target.shown = "~";
    }
    if (target.text.empty() || target.text == "-" || has_active(target, "*?[`") ||
        target.text.find("$()") != std::string::npos) {
      return refuse(target.shown);
    }
    for (std::size_t at = 1; at < target.text.size(); ++at) {
      if (target.text[at] == '$' && !target.literal[at]) return refuse(target.shown);
    }
    const auto paths = concrete_paths(target);
    if (!paths || paths->empty()) return refuse(target.shown);
    std::vector<WorkFolder> reached;
    for (const Concrete& path : *paths) {
      // The shell applies ".." to the path as written; the kernel to the real folders. Both must hold.
      for (const fs::path& way : {path.path, normalize_path_lexically(path.path)}) {
        if (!check_path({way, path.temp_open}, Access::Read)) return refuse(target.shown);
        if (auto real = resolve_real_path(way)) reached.push_back({*real, path.temp_open});
      }
    }
    if (move == FolderMove::None) return;
    if (move == FolderMove::Chain) {
      for (WorkFolder& folder : cwds_) {
        if (std::find(chain_fallback_.begin(), chain_fallback_.end(), folder) == chain_fallback_.end()) {
          chain_fallback_.push_back(std::move(folder));
        }
      }
      cwds_.clear();
    }
    for (const WorkFolder& folder : reached) add_work_folder(folder);
    if (cwds_.size() + chain_fallback_.size() > kMaxFolders) refuse(target.shown);
  }

  void check_segment(const Segment& segment, const std::string& previous_separator,
                     const std::string& next_separator) {
    for (const auto& [op, word] : segment.redirects) {
      if (op == "<<" || op == "<<-" || op == "<<<")
        continue;  // a here-document delimiter, a here-string's data
      const bool descriptor =
          std::all_of(word.text.begin(), word.text.end(), [](char c) { return std::isdigit(c); });
      if ((op == ">&" || op == "<&") && (descriptor || word.text == "-")) continue;
      const Access access = op.front() == '<' && op != "<>" ? Access::Read : Access::Write;
      std::vector<Candidate> candidates;
      add_word_candidates(word, access, candidates);
      for (const Candidate& candidate : candidates) check_candidate(candidate);
    }
    const std::vector<ShellWord>& words = segment.words;
    if (words.empty()) return;
    std::vector<Access> access(words.size(), Access::Read);
    std::vector<bool> command_word(words.size(), false);  // looked up on PATH unless it holds a "/"
    std::size_t program = 0;
    bool write_everything = false;
    while (program < words.size()) {
      const ShellWord& word = words[program];
      const std::size_t equals = word.text.find('=');
      if (equals != std::string::npos && is_identifier(std::string_view(word.text).substr(0, equals))) {
        ++program;  // an assignment before the program
        continue;
      }
      const std::string name = basename_of(word.text);
      const bool elevates = name == "sudo" || name == "doas";
      if (!elevates && !kWrappers.count(name)) break;
      command_word[program] = true;
      write_everything = write_everything || elevates;
      ++program;
      while (program < words.size() && words[program].text.size() > 1 && words[program].text.front() == '-')
        ++program;
      if (name == "timeout" && program < words.size()) ++program;  // the duration
    }
    bool changes_folder = false;
    if (program < words.size()) {
      command_word[program] = true;
      const std::string name = basename_of(words[program].text);
      changes_folder = name == "cd" || name == "pushd";
      classify_operands(words, program, name, access);
    }
    for (std::size_t i = 0; i < words.size() && !escape_; ++i) {
      if (changes_folder && i > program) continue;  // judged as the folder change
      if (command_word[i] && words[i].text.find('/') == std::string::npos) continue;
      std::vector<Candidate> candidates;
      add_word_candidates(words[i], write_everything ? Access::Write : access[i], candidates);
      for (const Candidate& candidate : candidates) check_candidate(candidate);
    }
    if (escape_ || program >= words.size()) return;
    const std::string name = basename_of(words[program].text);
    if (changes_folder) {
      const bool subshell = previous_separator == "|" || previous_separator == "|&" ||
                            next_separator == "|" || next_separator == "|&" || next_separator == "&";
      change_folder(words, program,
                    subshell                 ? FolderMove::None
                    : next_separator == "&&" ? FolderMove::Chain
                                             : FolderMove::Add);
    }
    if (name == "eval") {
      std::string joined;
      for (std::size_t i = program + 1; i < words.size(); ++i)
        joined += (joined.empty() ? "" : " ") + words[i].text;
      check_nested(joined, false);
    } else if (kShells.count(name)) {
      // sh -c 'text': the text is a command line of its own.
      for (std::size_t i = program + 1; i + 1 < words.size(); ++i) {
        const std::string& option = words[i].text;
        if (option.size() > 1 && option[0] == '-' && option[1] != '-' &&
            option.find('c') != std::string::npos) {
          check_nested(words[i + 1].text, true);
          break;
        }
      }
    }
  }

  // Marks the words that the program changes.
  static void classify_operands(const std::vector<ShellWord>& words, std::size_t program,
                                const std::string& name, std::vector<Access>& access) {
    std::vector<std::size_t> operands;
    bool options_done = false;
    bool in_place = false;
    bool symbolic = false;
    std::optional<std::size_t> target_folder;
    std::set<std::size_t> option_targets;
    const bool is_curl = name == "curl";
    const bool is_wget = name == "wget";
    for (std::size_t i = program + 1; i < words.size(); ++i) {
      const std::string& text = words[i].text;
      if (!options_done && text == "--") {
        options_done = true;
      } else if (!options_done && text.size() > 1 && text.front() == '-') {
        const bool long_option = has_prefix(text, "--");
        if ((name == "sed" || name == "perl") &&
            ((!long_option && text.find('i') != std::string::npos) || has_prefix(text, "--in-place"))) {
          in_place = true;
        }
        if (name == "ln" && ((!long_option && text.find('s') != std::string::npos) || text == "--symbolic")) {
          symbolic = true;
        }
        if (kChangeDestination.count(name) && (text == "-t" || text == "--target-directory")) {
          target_folder = i + 1;
        } else if (kChangeDestination.count(name) &&
                   (has_prefix(text, "--target-directory=") || (!long_option && has_prefix(text, "-t")))) {
          target_folder = i;
        }
        const bool output_option =
            (is_curl && (text == "-o" || text == "--output")) ||
            (is_wget && (text == "-O" || text == "--output-document" || text == "-P" ||
                         text == "--directory-prefix" || text == "-o" || text == "--output-file"));
        const bool output_inline =
            (is_curl && (has_prefix(text, "--output=") || (has_prefix(text, "-o") && text.size() > 2))) ||
            (is_wget && (has_prefix(text, "--output-document=") ||
                         has_prefix(text, "--directory-prefix=") || has_prefix(text, "--output-file=") ||
                         ((has_prefix(text, "-O") || has_prefix(text, "-P")) && text.size() > 2)));
        if (output_option) option_targets.insert(i + 1);
        if (output_inline) option_targets.insert(i);
        if (name == "find" && kFindActions.count(text)) {
          std::fill(access.begin() + static_cast<std::ptrdiff_t>(program) + 1, access.end(), Access::Write);
          return;
        }
      } else {
        operands.push_back(i);
      }
    }
    for (std::size_t i : option_targets) {
      if (i < words.size()) access[i] = Access::Write;
    }
    if (kChangeAllOperands.count(name) || in_place || (name == "ln" && !symbolic)) {
      for (std::size_t i : operands) access[i] = Access::Write;
    } else if (kChangeDestination.count(name)) {
      if (target_folder) {
        if (*target_folder < words.size()) access[*target_folder] = Access::Write;
      } else if (operands.size() > 1) {
        access[operands.back()] = Access::Write;
      }
    } else if (name == "dd") {
      for (std::size_t i : operands) {
        if (has_prefix(words[i].text, "of=")) access[i] = Access::Write;
      }
    }
  }

  static constexpr std::size_t kMaxFolders = 64;
  static constexpr int kMaxDepth = 4;

  std::vector<fs::path> folders_;
  std::vector<bool> writable_;
  std::vector<WorkFolder> cwds_;
  std::vector<WorkFolder>
      chain_fallback_;  // where the command is if a change in the current "&&" chain did not run
  std::vector<std::pair<std::vector<WorkFolder>, std::vector<WorkFolder>>> saved_;
  int depth_ = 0;
  std::optional<std::string> home_;
  std::vector<fs::path> system_roots_;
  std::vector<fs::path> temp_roots_;
  std::vector<std::string> read_only_;
  std::optional<std::string> escape_;
  std::optional<std::string> start_refused_;  // a start folder outside every bound folder
};

}  // namespace

std::string shell_path_escape_error(std::string_view token) {
  return "Shell path escapes the bound folders: `" + std::string(token) + "`";
}

ShellPathVerdict check_shell_path_policy(std::string_view command, const records::ChatBinding& binding,
                                         const fs::path& home, const fs::path& start_folder) {
  return PolicyCheck(binding, home, start_folder).run(command);
}

ShellPathVerdict check_tunnel_shell_path_policy(std::string_view command, const fs::path& folder,
                                                const fs::path& home) {
  records::ChatBinding binding;
  binding.chat_id = "tunnel";
  binding.main = {folder.string(), true};
  return check_shell_path_policy(command, binding, home);
}

}  // namespace quorvex::paths
