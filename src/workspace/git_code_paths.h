#pragma once
// The files of a folder's git repositories that make git run a program when someone runs git there
// later (a hook, or a command the configuration names: fsmonitor, a filter, a diff driver, a pager,
// an alias, an ssh command, ...), so that a jailed command may leave them as they are but never
// change them (agent/chat_terminal/confinement/terminal_confinement.h): each repository's configuration and the
// files it includes, its hooks folder and the folder `core.hooksPath` names, and the files that say
// where its git folder and common folder lie (a `.git` file, `commondir`, a worktree's `gitdir`); the
// same for its submodules and linked worktrees. The repositories are the folder's own and those of
// every folder beneath it, at any depth (links not followed), in every shape git takes: a `.git`
// folder, a `.git` file naming a git folder elsewhere, and a git folder of any name, told by its shape
// (a bare repository, or one used through `GIT_DIR` or `--git-dir`). Blocking: it reads the folder tree and
// the configuration files.
//
// A hooks folder that is missing is listed apart, to be made (empty, as `git init` makes it) before a
// command could make one of its own there.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/app_paths.h"

namespace quorvex::workspace {

struct GitCodePaths {
  std::vector<std::filesystem::path> files;            // files and folders that exist now
  std::vector<std::filesystem::path> missing_folders;  // hooks folders to make
  // Configuration files git would read that are not there yet (a file an include names, a worktree's
  // `config.worktree` while `extensions.worktreeConfig` is on, a repository's own `config`): to make
  // empty, so none can be planted.
  std::vector<std::filesystem::path> missing_files;
  // The files the settings name as a program git runs, or as what such a program is handed (a script
  // for `sh`), there or not (`core.fsmonitor = tools/watch`, `diff.external`, a filter driver, a `!`
  // alias, ...): relative to the work tree's top (the git folder's, for a bare repository), as git
  // runs them there. The ones there now are among `files`; a missing program is among
  // `missing_files`, a missing file handed to one among `missing_handed`.
  std::vector<std::filesystem::path> programs;
  // The files the settings hand to a program that are not there yet (the `scripts/clean.sh` of a
  // filter's `sh scripts/clean.sh`): to make as git_handed_placeholder_text(), which every interpreter
  // refuses as it would fail on a missing file (an empty script would run, and succeed).
  std::vector<std::filesystem::path> missing_handed;
  // What the user's own configuration names relative to whichever repository git runs in (a
  // `core.hooksPath = .githooks`, a `core.fsmonitor = tools/watch`, a relative `core.attributesFile`):
  // it leads into every folder a repository may be made in later, so it is kept in each folder of the
  // tree, a repository's or not. Normal and relative, with no leading `..` (what lies above the folder a
  // repository is made in lies in some folder beneath its parent, to be kept there alike).
  std::vector<std::filesystem::path> tree_names;
  // The `commondir` of each git folder that has none: one made would make git take the repository's
  // settings and hooks from the folder it names, so it must stay absent.
  std::vector<std::filesystem::path> absent_files;
};

// The user's own git configuration, which git reads in every repository: `home` is where `~` in the
// configuration leads; `configs` the files git reads as the user's and the system's configuration (the
// global `~/.gitconfig`, `$XDG_CONFIG_HOME/git/config`, `$GIT_CONFIG_GLOBAL`, the system's
// `/etc/gitconfig`), as the application found them in its environment; `attributes` the attributes file
// git reads when the configuration names none (`$XDG_CONFIG_HOME/git/attributes`).
struct GitUserFiles {
  std::filesystem::path home;
  std::vector<std::filesystem::path> configs;
  std::vector<std::filesystem::path> attributes;
};

// The user's files as git finds them beneath the home folder alone (`~/.gitconfig`,
// `~/.config/git/config`, `~/.config/git/attributes`); none without a home folder.
GitUserFiles git_user_files(const std::filesystem::path& home);
// The user's files as the application found them (ports::AppPaths::git_configs), or beneath its home
// folder when it found none.
GitUserFiles git_user_files(const ports::AppPaths& app);

// The folders in which `tree_name` (GitCodePaths::tree_names) of a repository made in any folder
// would name `path`: true when `path` lies at or beneath `<folder>/<tree_name>` for some folder that
// holds it.
bool lies_in_tree_name(const std::filesystem::path& path, const std::filesystem::path& tree_name);

// What a placeholder for a missing file handed to a program holds: a line each shell, Python, Node.js,
// Perl and Ruby fail on, after lines that say why the file is there.
std::string_view git_handed_placeholder_text();

// `home` is where `~` in the configuration leads, and where the user's own configuration lies
// (`~/.gitconfig`, `~/.config/git/config`), which may name a hooks folder or include a file too.
GitCodePaths git_code_paths(const std::filesystem::path& folder, const std::filesystem::path& home);
GitCodePaths git_code_paths(const std::filesystem::path& folder, const GitUserFiles& user);

// The same for the one repository whose work tree (or git folder, for a bare one) `top` is, and the
// user's own configuration (alone, for an empty `top`); no folder beneath is looked at.
GitCodePaths repository_code_paths(const std::filesystem::path& top, const std::filesystem::path& home);
GitCodePaths repository_code_paths(const std::filesystem::path& top, const GitUserFiles& user);

// The repository git finds for a folder above it: the nearest folder above `folder` that holds a `.git`
// or is a git folder by its shape; none when no folder up to the root does.
std::optional<std::filesystem::path> enclosing_repository(const std::filesystem::path& folder);

// Whether the folder is a git folder by its shape, whatever its name, as git tells one when it is handed
// it (a bare repository, or one used through `GIT_DIR`): a `HEAD` file, and the object and reference
// folders or, for a linked worktree's, a `commondir` file.
bool is_git_folder(const std::filesystem::path& folder);

// What a configuration file says of other paths, as git reads it: the files it includes
// (`include.path`, and `includeIf.<condition>.path` whatever the condition), `core.hooksPath`,
// `init.templateDir`, `core.attributesFile`, the commands of the settings that run a program (workspace/git_program_settings.h),
// `core.worktree` and whether `extensions.worktreeConfig` is on; and the commands a submodule's
// `update` names (`!command`, as a `.gitmodules` could hold them). Values as written (unquoted,
// unescaped).
struct GitConfigPaths {
  std::vector<std::string> includes;
  std::vector<std::string> update_commands;
  std::vector<std::string> programs;  // the commands of the settings by which git runs a program
  std::optional<std::string> hooks_path;
  std::optional<std::string> template_dir;  // `init.templateDir`, whose hooks a new repository takes
  std::optional<std::string> attributes_file;  // `core.attributesFile`, read as `info/attributes` is
  std::optional<std::string> worktree;
  bool worktree_config = false;
};
GitConfigPaths read_git_config_paths(std::string_view text);

}  // namespace quorvex::workspace
