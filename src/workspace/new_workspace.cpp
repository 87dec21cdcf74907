#include "workspace/new_workspace.h"

#include <system_error>
#include <vector>

#include "paths/workspace_root.h"
#include "support/files.h"
#include "support/text.h"
#include "system/program_launch.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;

std::string workspace_readme_text(const fs::path& target) {
  std::string name = to_valid_utf8(target.filename().string());
  if (name.empty()) name = "Quorvex Workspace";
  return "# " + name + "\n";
}

Result<std::string> create_workspace_folder(const fs::path& parent, const std::string& name,
                                            const Result<std::string>& git) {
  const fs::path target = parent / name;
  std::error_code ec;
  // A dangling symbolic link counts as something in the way, too.
  if (fs::exists(fs::symlink_status(target, ec))) return Err(kWorkspaceAlreadyExists);
  const bool made = fs::create_directories(target, ec);
  if (ec) return Err(ec.message());
  // Someone else made it in between: never fill a folder we did not create.
  if (!made) return Err(kWorkspaceAlreadyExists);

  if (auto written = write_file_atomic(target / "README.md", workspace_readme_text(target)); !written.ok()) {
    return Err(written.error());
  }

  const std::vector<std::vector<std::string>> steps{
      {"init"},
      {"add", "README.md"},
      {"-c", std::string("user.name=") + kInitialCommitUser, "-c",
       std::string("user.email=") + kInitialCommitEmail, "commit", "-m", kInitialCommitMessage},
  };
  if (!git.ok()) return Err(git.error());
  for (const auto& args : steps) {
    if (auto ran = system::run_command_checked(target, *git, args, "git"); !ran.ok()) return Err(ran.error());
  }

  auto root = paths::check_workspace_root(target);
  if (!root.ok()) return Err(root.error());
  return to_valid_utf8(root->string());
}

records::WorkspaceState new_workspace_state(const std::string& root_path) { return {false, root_path}; }

}  // namespace quorvex::workspace
