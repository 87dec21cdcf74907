#pragma once
// Checks a terminal command of the agent gets before it starts, once its cd steps are settled: a cargo or
// npm-family command whose manifest cannot be found by walking up is moved into the one project folder that
// exists or refused with the list of project folders; a type-check of intent verify_project is replaced by
// the project's own type-check script or a `tsc --noEmit` call; a `node --test` run of a file that does not
// exist is refused. Every walk up stops at the workspace root, so a manifest or script above the bound folder
// is never used. A refusal becomes a "cannot_complete" run result. The checks read the file system: run them off the window's thread.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal_event.h"

namespace quorvex::tools {

// The command trimmed and split at Unicode white space.
std::vector<std::string_view> command_tokens(std::string_view command);
// The index of the program token: the first token that is not an assignment (holds "=", does not begin with
// "-"); the token count when there is none.
std::size_t program_token_index(const std::vector<std::string_view>& tokens);

struct ManifestCheck {
  enum class Kind {
    NoObjection,  // the command runs as it is
    RunInFolder,  // the only project folder: the command runs unchanged there
    Refusal,      // no project folder, or several
  };
  Kind kind = Kind::NoObjection;
  std::string folder;   // RunInFolder
  std::string message;  // Refusal
  std::string hint;     // Refusal; empty when the workspace holds no project at all
  bool operator==(const ManifestCheck&) const = default;
};

// cargo build/test/check/... without --manifest-path, when no Cargo.toml lies at or above the spawn folder
// (up to the workspace root).
ManifestCheck check_cargo_manifest(std::string_view command, const std::filesystem::path& spawn_folder,
                                   const std::filesystem::path& workspace_root);
// npm/pnpm/yarn/bun run, test, start, ... without a folder option, when no package.json lies at or above the
// spawn folder (up to the workspace root).
ManifestCheck check_node_manifest(std::string_view command, const std::filesystem::path& spawn_folder,
                                  const std::filesystem::path& workspace_root);

struct VerifyResolution {
  enum class Kind {
    NotApplicable,  // not an `npx tsc` type-check of intent verify_project
    Resolved,       // `command` runs in `folder`
    NoTarget,       // no script and no tsconfig.json at or above the spawn folder, within the workspace
  };
  Kind kind = Kind::NotApplicable;
  std::string command;
  std::string folder;
  std::string message;  // NoTarget
  std::string hint;     // NoTarget: empty
  bool operator==(const VerifyResolution&) const = default;
};

// An `npx tsc ...` type-check replaced by the nearest project's typecheck / type-check / check script, or by
// the project's local compiler, or `npx -p typescript tsc --noEmit` beside a tsconfig.json. The walk up from
// the spawn folder stops at the workspace root.
VerifyResolution resolve_verify_command(std::string_view command, const std::filesystem::path& spawn_folder,
                                        const std::filesystem::path& workspace_root);

struct TestPathCheck {
  bool missing = false;
  std::string path;      // as written
  std::string resolved;  // joined to the spawn folder when relative
  bool operator==(const TestPathCheck&) const = default;
};

// `node --test <one path>` whose file does not exist is missing; anything else passes.
TestPathCheck check_node_command_args(std::string_view command, const std::filesystem::path& spawn_folder);
std::string missing_test_path_message(const TestPathCheck& check);
inline constexpr std::string_view kMissingTestPathHint =
    "List the folder to find the real test layout (`ls`), or run the package test script (`npm test`) "
    "instead of a hard-coded path.";

enum class CannotCompleteReason {
  UnresolvedCdPrefix,  // "unresolved_cd_prefix"
  NoVerifyTarget,      // "no_verify_target"
  NoCargoManifest,     // "no_cargo_manifest"
  NoNodeManifest,      // "no_node_manifest"
  MissingTestPath,     // "missing_test_path"
};
std::string_view cannot_complete_reason_text(CannotCompleteReason reason);

// The run result of a command that was never started: status "cannot_complete", the reason, the command
// unchanged, the spawn folder, the command's intent (verify_project for NoVerifyTarget), input closed, piped,
// no output, no session, no exit code.
terminal::TerminalEvent cannot_complete_outcome(CannotCompleteReason reason, std::string_view command,
                                                const std::filesystem::path& spawn_folder);

}  // namespace quorvex::tools
