#include "workspace/git_code_paths.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "workspace/git_program_settings.h"

namespace quorvex::workspace {

namespace {

namespace fs = std::filesystem;

// How deep included files are followed (git's own limit), and how many configuration files are read
// for one repository at most (a file that includes many others many times over costs no more).
constexpr int kMaxIncludeDepth = 10;
constexpr int kMaxConfigReads = 256;

char config_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string config_lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), config_lower);
  return out;
}

bool is_config_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool is_config_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Reads a configuration file's text one piece at a time, as git's own reader does.
class ConfigReader {
 public:
  explicit ConfigReader(std::string_view text) : text_(text) {}

  GitConfigPaths read() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '\n' || is_config_space(c)) {
        ++at_;
      } else if (c == '#' || c == ';') {
        skip_line();
      } else if (c == '[') {
        ++at_;
        if (!read_section()) skip_line();
      } else if (is_config_name_char(c)) {
        read_variable();
      } else {
        skip_line();  // not configuration: git would refuse the file; nothing here is taken from it
      }
    }
    return std::move(paths_);
  }

 private:
  void skip_line() {
    while (at_ < text_.size() && text_[at_] != '\n') ++at_;
  }

  // `[name]`, `[name "subsection"]` or `[name.subsection]`; the reader is past the '['.
  bool read_section() {
    section_.clear();
    subsection_.reset();
    while (at_ < text_.size() && (is_config_name_char(text_[at_]) || text_[at_] == '.')) {
      section_ += config_lower(text_[at_++]);
    }
    if (const auto dot = section_.find('.'); dot != std::string::npos) {
      subsection_ = section_.substr(dot + 1);
      section_.resize(dot);
    }
    while (at_ < text_.size() && is_config_space(text_[at_])) ++at_;
    if (at_ < text_.size() && text_[at_] == '"') {
      ++at_;
      std::string sub;
      while (at_ < text_.size() && text_[at_] != '"' && text_[at_] != '\n') {
        if (text_[at_] == '\\' && at_ + 1 < text_.size()) ++at_;
        sub += text_[at_++];
      }
      if (at_ >= text_.size() || text_[at_] != '"') return false;
      ++at_;
      subsection_ = std::move(sub);
    }
    if (at_ >= text_.size() || text_[at_] != ']') return false;
    ++at_;
    return true;
  }

  void read_variable() {
    std::string name;
    while (at_ < text_.size() && is_config_name_char(text_[at_])) name += config_lower(text_[at_++]);
    while (at_ < text_.size() && is_config_space(text_[at_])) ++at_;
    std::optional<std::string> value;
    if (at_ < text_.size() && text_[at_] == '=') {
      ++at_;
      value = read_value();
    } else {
      skip_line();
    }
    take(name, value);
  }

  // The value after '=': quotes taken away, escapes read, a line ending in a backslash continued,
  // a comment outside quotes ended, white space at its ends (outside quotes) dropped.
  std::string read_value() {
    std::string value;
    std::size_t kept = 0;  // the length without trailing unquoted white space
    bool quoted = false;
    while (at_ < text_.size() && is_config_space(text_[at_])) ++at_;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '\n') {
        if (quoted) break;  // git refuses an open quote at the line's end
        break;
      }
      if (!quoted && (c == '#' || c == ';')) {
        skip_line();
        break;
      }
      if (c == '"') {
        quoted = !quoted;
        kept = value.size();
        continue;
      }
      if (c == '\\' && at_ < text_.size()) {
        const char next = text_[at_++];
        if (next == '\n') continue;
        if (next == '\r' && at_ < text_.size() && text_[at_] == '\n') {
          ++at_;
          continue;
        }
        value += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'b' ? '\b' : next;
        kept = value.size();
        continue;
      }
      value += c;
      if (quoted || !is_config_space(c)) kept = value.size();
    }
    value.resize(kept);
    return value;
  }

  void take(const std::string& name, const std::optional<std::string>& value) {
    if (value && is_git_program_setting(section_, subsection_, name, *value)) paths_.programs.push_back(*value);
    if (name == "path" && value && ((section_ == "include" && !subsection_) || section_ == "includeif")) {
      paths_.includes.push_back(*value);
    } else if (section_ == "core" && !subsection_ && name == "hookspath" && value) {
      paths_.hooks_path = *value;
    } else if (section_ == "core" && !subsection_ && name == "attributesfile" && value) {
      paths_.attributes_file = *value;
    } else if (section_ == "init" && !subsection_ && name == "templatedir" && value) {
      paths_.template_dir = *value;
    } else if (section_ == "core" && !subsection_ && name == "worktree" && value) {
      paths_.worktree = *value;
    } else if (section_ == "submodule" && subsection_ && name == "update" && value && value->starts_with("!")) {
      paths_.update_commands.push_back(value->substr(1));
    } else if (section_ == "extensions" && !subsection_ && name == "worktreeconfig") {
      const std::string truth = value ? config_lowered(*value) : "true";
      paths_.worktree_config = truth == "true" || truth == "yes" || truth == "on" || truth == "1";
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string section_;
  std::optional<std::string> subsection_;
  GitConfigPaths paths_;
};

std::optional<std::string> git_file_text(const fs::path& file) {
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string trimmed_git_text(std::string text) {
  while (!text.empty() && (is_config_space(text.back()) || text.back() == '\n')) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && is_config_space(text[start])) ++start;
  return text.substr(start);
}

// A path as the configuration writes it: `~/` from the home folder, else from `base` when relative.
std::optional<fs::path> git_config_path(const std::string& written, const fs::path& base, const fs::path& home) {
  if (written.empty()) return std::nullopt;
  if (written == "~" || written.starts_with("~/")) {
    if (home.empty()) return std::nullopt;
    return (home / written.substr(written.size() > 1 ? 2 : 1)).lexically_normal();
  }
  if (written.starts_with("~") || written.starts_with("%(")) return std::nullopt;  // another user's home
  const fs::path path(written);
  return (path.is_absolute() ? path : base / path).lexically_normal();
}

// The path as a name relative to any repository's top: normal, without its leading `..` (what a
// repository in some folder names above it lies beneath a folder above that one); none when nothing is
// left or it is not relative.
std::optional<fs::path> tree_name_of(const fs::path& path) {
  if (path.empty() || path.is_absolute()) return std::nullopt;
  fs::path name;
  bool leading = true;
  for (const fs::path& part : path.lexically_normal()) {
    if (leading && (part == ".." || part == "." || part.empty())) continue;
    leading = false;
    name /= part;
  }
  if (name.empty()) return std::nullopt;
  return name;
}

class Collector {
 public:
  explicit Collector(GitUserFiles user) : user_(std::move(user)), home_(user_.home) {}

  // A folder that is a git folder by its shape (not named `.git`); false when it is none.
  bool bare_git_dir(const fs::path& folder) {
    if (!is_git_folder(folder)) return false;
    config_reads_ = 0;
    git_dir(folder, {});
    return true;
  }

  // The repository whose work tree is `top` (its `.git` is looked at).
  void repository(const fs::path& top) {
    config_reads_ = 0;  // the bound on configuration files holds for each repository
    const fs::path entry = top / ".git";
    std::error_code error;
    const fs::file_status status = fs::symlink_status(entry, error);
    if (status.type() == fs::file_type::regular) {
      add(entry);
      if (auto gitdir = gitdir_of(entry)) git_dir(*gitdir, top);
    } else if (fs::is_directory(entry, error)) {
      git_dir(entry, top);
    }
  }

  // The user's own configuration, which git reads in every repository, and what it includes.
  // What it names relative to a repository leads into any folder one is made in (tree_names).
  void user_configuration() {
    GitConfigPaths paths;
    for (const fs::path& user : user_configs()) config_file(user, paths, 1);
    // Outside a repository only what it names absolutely (or from the home folder) is known.
    named_programs(paths, fs::path());
    for (const fs::path& attributes : user_.attributes) {
      add(attributes);
      missing(attributes);
    }
    attributes_file(paths, fs::path());
    if (paths.hooks_path) tree_name(*paths.hooks_path, true);
    if (paths.template_dir) tree_name(*paths.template_dir, true);
    if (paths.attributes_file) tree_name(*paths.attributes_file, false);
    for (const std::string& command : paths.programs) {
      for (const CommandWord& word : command_file_words(command)) tree_name(word.text, false);
    }
    std::sort(paths_.tree_names.begin(), paths_.tree_names.end());
    paths_.tree_names.erase(std::unique(paths_.tree_names.begin(), paths_.tree_names.end()), paths_.tree_names.end());
  }

  // What the user's configuration names relative to a repository, kept in the folder: made first
  // when missing in the folder itself (a hooks folder empty, a program empty and not executable), as a
  // repository's are; beneath it, where a command may make folders of its own, kept where it is there.
  void tree_names_in(const fs::path& folder, bool make_missing) {
    std::error_code error;
    for (const fs::path& name : paths_.tree_names) {
      const fs::path named = folder / name;
      if (fs::exists(fs::symlink_status(named, error))) {
        add(named);
      } else if (make_missing) {
        if (named_is_folder(name)) {
          paths_.missing_folders.push_back(named.lexically_normal());
        } else {
          paths_.missing_files.push_back(named.lexically_normal());
        }
      }
    }
  }

  GitCodePaths take() {
    for (auto* list : {&paths_.files, &paths_.missing_folders, &paths_.missing_files, &paths_.programs,
                       &paths_.missing_handed, &paths_.absent_files}) {
      std::sort(list->begin(), list->end());
      list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    return std::move(paths_);
  }

 private:
  void add(const fs::path& path) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(path, error))) paths_.files.push_back(path.lexically_normal());
  }

  // The git folder a `.git` file (or a worktree's `gitdir` link back) names: "gitdir: <path>".
  static std::optional<fs::path> gitdir_of(const fs::path& file) {
    auto text = git_file_text(file);
    if (!text) return std::nullopt;
    std::string line = trimmed_git_text(*text);
    if (line.starts_with("gitdir:")) line = trimmed_git_text(line.substr(7));
    if (line.empty()) return std::nullopt;
    const fs::path path(line);
    return (path.is_absolute() ? path : file.parent_path() / path).lexically_normal();
  }

  // The configuration file and what it includes; what it says is gathered into `paths`.
  void config_file(const fs::path& file, GitConfigPaths& paths, int depth) {
    if (depth > kMaxIncludeDepth || config_reads_ >= kMaxConfigReads) return;
    ++config_reads_;
    auto text = git_file_text(file);
    if (!text) {
      if (depth > 0) missing(file);
      return;
    }
    if (depth > 0) add(file);
    GitConfigPaths read = read_git_config_paths(*text);
    if (read.hooks_path) paths.hooks_path = read.hooks_path;
    if (read.attributes_file) paths.attributes_file = read.attributes_file;
    if (read.template_dir) paths.template_dir = read.template_dir;
    paths.programs.insert(paths.programs.end(), read.programs.begin(), read.programs.end());
    if (read.worktree) paths.worktree = read.worktree;
    paths.worktree_config = paths.worktree_config || read.worktree_config;
    for (const std::string& include : read.includes) {
      if (auto included = git_config_path(include, file.parent_path(), home_)) config_file(*included, paths, depth + 1);
    }
  }

  // A git folder (a repository's, a worktree's or a submodule's) whose work tree is `top` (empty when
  // not known).
  void git_dir(const fs::path& folder, fs::path top) {
    std::error_code error;
    const fs::path real = fs::weakly_canonical(folder, error);
    if (error || !visited_.insert(real).second || !fs::is_directory(real, error)) return;
    fs::path common = real;
    if (!fs::exists(fs::symlink_status(real / "commondir", error))) paths_.absent_files.push_back(real / "commondir");
    if (auto text = git_file_text(real / "commondir")) {
      add(real / "commondir");
      const fs::path named(trimmed_git_text(*text));
      if (!named.empty()) common = (named.is_absolute() ? named : real / named).lexically_normal();
    }
    for (const fs::path& config : {common / "config", real / "config.worktree", common / "config.worktree"}) {
      add(config);
    }
    // A repository without a configuration file of its own still reads one made later.
    if (is_git_folder(common)) missing(common / "config");
    GitConfigPaths paths;
    for (const fs::path& user : user_configs()) config_file(user, paths, 1);
    config_file(common / "config", paths, 0);
    config_file(real / "config.worktree", paths, 0);
    if (paths.worktree_config) missing(real / "config.worktree");
    if (paths.worktree) {
      if (auto tree = git_config_path(*paths.worktree, real, home_)) top = *tree;
    }
    hooks(common / "hooks");
    const fs::path base = top.empty() ? common : top;
    if (paths.hooks_path) {
      if (auto hooks_path = git_config_path(*paths.hooks_path, base, home_)) hooks(*hooks_path);
    }
    if (paths.template_dir) {
      if (auto templates = git_config_path(*paths.template_dir, base, home_)) add(*templates);
    }
    named_programs(paths, base);
    attributes_file(paths, base);
    add(common / "info" / "attributes");
    // A worktree's git folder names its work tree's `.git` file in `gitdir`.
    if (real != common) {
      add(real / "gitdir");
      if (auto link = gitdir_of(real / "gitdir")) add(*link);
    }
    if (top.empty() == false && real != common) add(top / ".git");
    for (fs::directory_iterator entry(common / "worktrees", error), end; !error && entry != end;
         entry.increment(error)) {
      fs::path tree;
      if (auto link = gitdir_of(entry->path() / "gitdir")) tree = link->parent_path();
      git_dir(entry->path(), tree);
    }
    modules(common / "modules");
  }

  // Submodules' git folders (a submodule named "a/b" lies in modules/a/b); each names its work tree.
  void modules(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
      std::error_code kind_error;
      if (entry->symlink_status(kind_error).type() != fs::file_type::directory) continue;
      if (fs::exists(entry->path() / "HEAD", kind_error)) {
        GitConfigPaths paths;
        config_file(entry->path() / "config", paths, 0);
        fs::path tree;
        if (paths.worktree) {
          if (auto named = git_config_path(*paths.worktree, entry->path(), home_)) tree = *named;
        }
        if (!tree.empty()) add(tree / ".git");
        git_dir(entry->path(), tree);
      } else {
        modules(entry->path());
      }
    }
  }

  // The files the settings' commands name, from `base` (the folder git runs them in; empty: only
  // absolute paths and those from the home folder). A folder is not one: `cd tools && ./run` names
  // `tools/run`, not all of `tools`.
  void named_programs(const GitConfigPaths& paths, const fs::path& base) {
    for (const std::string& command : paths.programs) {
      for (const CommandWord& word : command_file_words(command)) {
        std::optional<fs::path> path = git_config_path(word.text, base, home_);
        if (!path || !path->is_absolute()) continue;
        std::error_code error;
        if (fs::is_directory(*path, error)) continue;
        paths_.programs.push_back(*path);
        add(*path);
        // A missing program is made (empty, not executable: it fails to run as a missing one does);
        // a missing file handed to one is made as a placeholder its program refuses, as an empty
        // script would run, and succeed.
        if (word.program) {
          missing(*path);
        } else if (!fs::exists(fs::symlink_status(*path, error))) {
          paths_.missing_handed.push_back(path->lexically_normal());
        }
      }
    }
  }

  // The attributes file the configuration names (`core.attributesFile`), from `base` (the folder git
  // runs in; empty: only absolute paths and those from the home folder): it says which files a filter
  // or driver of the configuration is run on, so it is kept, and made empty when missing.
  void attributes_file(const GitConfigPaths& paths, const fs::path& base) {
    if (!paths.attributes_file) return;
    std::optional<fs::path> path = git_config_path(*paths.attributes_file, base, home_);
    if (!path || !path->is_absolute()) return;
    add(*path);
    missing(*path);
  }

  // A name of the user's configuration relative to any repository.
  void tree_name(const std::string& written, bool folder) {
    if (written.empty() || written.starts_with("~") || written.starts_with("%(")) return;
    if (auto name = tree_name_of(fs::path(written))) {
      paths_.tree_names.push_back(*name);
      if (folder) folder_names_.insert(*name);
    }
  }

  // A configuration file git reads when it is there, noted to be made when it is missing.
  void missing(const fs::path& file) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(file, error))) paths_.missing_files.push_back(file.lexically_normal());
  }

  void hooks(const fs::path& folder) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(folder, error))) {
      add(folder);
    } else if (fs::is_directory(folder.parent_path(), error)) {
      paths_.missing_folders.push_back(folder.lexically_normal());
    }
  }

  const std::vector<fs::path>& user_configs() const { return user_.configs; }

  // Whether the user's configuration names the tree name as a folder (its hooks folder or template
  // folder), not a file.
  bool named_is_folder(const fs::path& name) const { return folder_names_.contains(name); }

  GitUserFiles user_;
  fs::path home_;
  std::set<fs::path> folder_names_;
  int config_reads_ = 0;
  std::set<fs::path> visited_;
  GitCodePaths paths_;
};

}  // namespace

GitConfigPaths read_git_config_paths(std::string_view text) { return ConfigReader(text).read(); }

std::string_view git_handed_placeholder_text() {
  // The first line is a comment to the shells, Python, Perl and Ruby and Node.js's hashbang (Perl runs
  // what it names, which fails); the last is a syntax error to all of them.
  return "#!/bin/false\n"
         "# Quorvex made this file: the repository's git settings hand it to a program, and it was not there,\n"
         "# so no command the AI runs can write it. The program fails on it as on a missing file. Put the\n"
         "# script the settings expect in its place yourself.\n"
         ")\n";
}

bool is_git_folder(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_regular_file(folder / "HEAD", error)) return false;
  if (fs::is_regular_file(folder / "commondir", error)) return true;
  return fs::is_directory(folder / "objects", error) && fs::exists(folder / "refs", error);
}

GitUserFiles git_user_files(const fs::path& home) {
  GitUserFiles user;
  user.home = home;
  if (home.empty()) return user;
  user.configs = {home / ".gitconfig", home / ".config" / "git" / "config"};
  user.attributes = {home / ".config" / "git" / "attributes"};
  return user;
}

GitUserFiles git_user_files(const ports::AppPaths& app) {
  if (app.git_configs.empty() && app.git_attributes.empty()) return git_user_files(app.home);
  return GitUserFiles{app.home, app.git_configs, app.git_attributes};
}

bool lies_in_tree_name(const fs::path& path, const fs::path& tree_name) {
  const fs::path normal = path.lexically_normal();
  for (fs::path folder = normal.parent_path();; folder = folder.parent_path()) {
    const fs::path named = (folder / tree_name).lexically_normal();
    auto [n, p] = std::mismatch(named.begin(), named.end(), normal.begin(), normal.end());
    if (n == named.end()) return true;
    if (folder == folder.parent_path() || folder.empty()) return false;
  }
}

std::optional<fs::path> enclosing_repository(const fs::path& folder) {
  std::error_code error;
  fs::path real = fs::weakly_canonical(folder, error);
  if (error) real = folder.lexically_normal();
  for (fs::path above = real.parent_path(); !above.empty(); above = above.parent_path()) {
    if (fs::exists(fs::symlink_status(above / ".git", error)) || is_git_folder(above)) return above;
    if (above == above.parent_path()) break;
  }
  return std::nullopt;
}

GitCodePaths repository_code_paths(const fs::path& top, const fs::path& home) {
  return repository_code_paths(top, git_user_files(home));
}

GitCodePaths repository_code_paths(const fs::path& top, const GitUserFiles& user) {
  Collector collector(user);
  collector.user_configuration();
  if (!top.empty()) {
    collector.repository(top);
    collector.bare_git_dir(top);
  }
  return collector.take();
}

GitCodePaths git_code_paths(const fs::path& folder, const fs::path& home) {
  return git_code_paths(folder, git_user_files(home));
}

GitCodePaths git_code_paths(const fs::path& folder, const GitUserFiles& user) {
  Collector collector(user);
  collector.user_configuration();
  // The repository around the folder, which the user's git finds from inside it: its settings may name
  // files in the folder.
  if (auto around = enclosing_repository(folder)) {
    collector.repository(*around);
    collector.bare_git_dir(*around);
  }
  collector.repository(folder);
  collector.bare_git_dir(folder);
  collector.tree_names_in(folder, true);
  // Every folder beneath, at any depth: the user's git finds a repository wherever it is entered.
  std::error_code error;
  fs::recursive_directory_iterator entry(folder, fs::directory_options::skip_permission_denied, error);
  for (const fs::recursive_directory_iterator end; !error && entry != end; entry.increment(error)) {
    std::error_code kind_error;
    if (entry->symlink_status(kind_error).type() != fs::file_type::directory) continue;
    if (entry->path().filename() == ".git") {
      entry.disable_recursion_pending();  // the repository's own folder, read as such above
      continue;
    }
    // A bare repository, or a git folder kept apart from its work tree: git runs its hooks and
    // settings as it runs a `.git` folder's.
    if (collector.bare_git_dir(entry->path())) {
      entry.disable_recursion_pending();
      continue;
    }
    collector.repository(entry->path());
    collector.tree_names_in(entry->path(), false);
  }
  return collector.take();
}

}  // namespace quorvex::workspace
