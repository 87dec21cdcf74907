#include "app/cli_shim.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/allocator_tunables.h"
#include "support/files.h"
#include "support/private_files.h"
#include "support/text.h"

namespace quorvex::app {
namespace {

constexpr const char* kShimName = "quorvex";

// Component-wise equality of two paths ("a//b" and "a/b/" name the same).
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto parts = [](const std::filesystem::path& p) {
    std::vector<std::string> out;
    for (const auto& part : p) {
      const std::string text = part.string();
      if (!text.empty() && text != ".") out.push_back(text);
    }
    return out;
  };
  return a.is_absolute() == b.is_absolute() && parts(a) == parts(b);
}

}  // namespace

std::optional<std::filesystem::path> current_executable_path() {
  std::error_code error;
  auto path = std::filesystem::canonical("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> program_to_start() {
  std::optional<std::filesystem::path> executable = current_executable_path();
  if (!executable) return executable;
  // A launcher runs the program named for it with "-app" added, in its own folder ("quorvex" runs
  // "quorvex-app"; the test host's launcher runs its own "-app" the same way).
  constexpr std::string_view kLaunchedSuffix = "-app";
  const std::string name = executable->filename().string();
  if (name.size() <= kLaunchedSuffix.size() || !std::string_view(name).ends_with(kLaunchedSuffix)) return executable;
  std::filesystem::path launcher = executable->parent_path() / name.substr(0, name.size() - kLaunchedSuffix.size());
  std::error_code error;
  if (!std::filesystem::is_regular_file(launcher, error) || ::access(launcher.c_str(), X_OK) != 0) return executable;
  return launcher;
}

std::string cli_shim_text(const std::filesystem::path& executable) {
  std::string quoted = "'";
  for (char c : executable.string()) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  quoted += "'";
  return "#!/bin/sh\nexec " + quoted + " \"$@\"\n";
}

void write_cli_shim(const std::filesystem::path& shim, const std::filesystem::path& executable,
                    std::filesystem::perms mode) {
  if (same_path(shim, executable)) return;
  (void)write_file_atomic(shim, cli_shim_text(executable), mode);
}

OrderedJson cli_command_list(const std::filesystem::path& executable) {
  OrderedJson list = OrderedJson::object();
  list["bin"] = to_valid_utf8(executable.string());
  list["commands"] = {"oneshot", "handle", "handleit", "roduzazed"};
  return list;
}

void write_cli_shims(const ports::AppPaths& paths, const std::filesystem::path& executable) {
  auto config = ports::known_folder(paths.config);
  if (!config.ok()) return;
  using std::filesystem::perms;
  if (ensure_private_folder(*config / "bin").ok()) write_cli_shim(*config / "bin" / kShimName, executable, perms::owner_all);
  if (auto text = to_pretty_json_text(cli_command_list(executable)); text.ok()) {
    (void)write_private_file(*config / "cli.json", *text);
  }

  if (paths.home.empty()) return;
  const std::filesystem::path local_bin = paths.home / ".local" / "bin";
  std::error_code ignored;
  std::filesystem::create_directories(local_bin, ignored);
  write_cli_shim(local_bin / kShimName, executable);
}

}  // namespace quorvex::app
