#include "gateway/remote/listing_remote_commands.h"

#include <string>
#include <utility>
#include <vector>

#include "gateway/remote/remote_blocking.h"
#include "lanes/chat_lane_host.h"
#include "shell/app.h"
#include "workspace/file_tree.h"
#include "workspace/scoped_file_ops.h"

namespace quorvex::gateway::remote {

namespace {

// Every file node and every folder node, depth first, a node before its children.
void collect_nodes(const std::vector<workspace::FileTreeNode>& nodes, Json& files, Json& folders) {
  for (const workspace::FileTreeNode& node : nodes) {
    if (node.kind == "file") files.push_back({{"path", node.path}, {"type", "file"}});
    else folders.push_back({{"path", node.path}, {"type", "directory"}});
    if (node.children) collect_nodes(*node.children, files, folders);
  }
}

}  // namespace

runtime::Task<GatewayCommandResult> list_dir_command(const RemoteRequest& request, const ListFolderRequest& asked) {
  auto work = [&request, &path = asked.path]() -> GatewayCommandResult {
    shell::App& app = request.app;
    auto scope = remote_folder_scope(app, request.context);
    if (!scope.ok()) return error_of(scope);
    auto listing = workspace::list_folder_in_scope(app.state().get<lanes::ChatLaneHost>(), *scope, path);
    if (!listing.ok()) return error_of(listing);
    return gateway_done_result(std::move(listing).value());
  };
  co_return co_await answer_off_thread(request.app, std::move(work));
}

runtime::Task<GatewayCommandResult> list_files_command(const RemoteRequest& request) {
  auto work = [&request]() -> GatewayCommandResult {
    shell::App& app = request.app;
    auto folder = remote_target_folder(app, request.context);
    if (!folder.ok()) return error_of(folder);
    auto tree = workspace::build_workspace_file_tree(app.state().get<lanes::ChatLaneHost>().paths(), *folder);
    if (!tree.ok()) return error_of(tree);
    Json files = Json::array();
    Json folders = Json::array();
    collect_nodes(tree->tree, files, folders);
    auto text = to_json_text(files);
    // The folders ride beside the files, so a folder without files is part of the tree too.
    return gateway_done_result(text.ok() ? std::move(text).value() : std::string("[]"),
                               Json{{"files", std::move(files)}, {"folders", std::move(folders)}});
  };
  co_return co_await answer_off_thread(request.app, std::move(work));
}

}  // namespace quorvex::gateway::remote
