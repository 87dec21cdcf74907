#include "app/local_file_access.h"

#include <memory>
#include <utility>

#include "assets/embedded_assets.h"
#include "lanes/chat_lane_host.h"
#include "lanes/window_folders.h"
#include "paths/descriptor_file_ops.h"
#include "paths/jailed_folder.h"
#include "paths/own_folders.h"
#include "paths/path_jail.h"
#include "shell/app.h"

namespace quorvex::app {
namespace fs = std::filesystem;

Result<shell::LocalFile> read_local_file_in_folders(const ports::AppPaths& app, const std::vector<std::string>& folders,
                                                   const fs::path& path) {
  if (!path.is_absolute()) return Err(std::string(kLocalFileOutsideFolders));
  if (Status outside = paths::check_outside_own_folders(app, path, path.string()); !outside.ok()) {
    return Err(outside.error());
  }
  for (const std::string& folder : folders) {
    const fs::path root(folder);
    auto confined = paths::confine_lexically(root, path);
    if (!confined || confined->relative.empty()) continue;
    if (!paths::real_location_is_within(root, path)) continue;
    auto jail = paths::JailedFolder::open(root);
    if (!jail.ok()) continue;
    auto opened = jail->open_entry(confined->relative, paths::kReadWholeFileFlags);
    if (!opened.ok()) return paths::beneath_error(opened.error);
    auto body = paths::read_whole_regular_file(opened.fd.get(), path.string());
    if (!body.ok()) return Err(body.error());
    return shell::LocalFile{assets::mime_type_for(path.filename().string()), std::move(*body)};
  }
  return Err(std::string(kLocalFileOutsideFolders));
}

namespace {

runtime::Task<void> read_for_window(runtime::Runtime& runtime, std::shared_ptr<lanes::ChatLaneHost> host,
                                    std::string label, fs::path path, shell::LocalFileReply reply) {
  auto job = [host = std::move(host), label = std::move(label), path = std::move(path)] {
    return read_local_file_in_folders(host->paths(), lanes::window_bound_folders(host->lanes(), label), path);
  };
  auto file = co_await runtime.run_blocking(std::move(job));
  reply(std::move(file));
}

}  // namespace

void serve_local_files(shell::App& app) {
  auto host = app.state().try_get<lanes::ChatLaneHost>();
  if (!host) return;
  runtime::Runtime& runtime = app.runtime();
  app.backend().set_local_file_source(
      [&runtime, host](const std::string& label, const fs::path& path, shell::LocalFileReply reply) {
        runtime.spawn([&runtime, host, label, path, reply] { return read_for_window(runtime, host, label, path, reply); });
      });
}

}  // namespace quorvex::app
