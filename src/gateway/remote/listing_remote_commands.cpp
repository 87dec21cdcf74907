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

// Every file node, depth first, a node before its children.
void collect_files(const std::vector<workspace::FileTreeNode>& nodes, Json& out) {
  for (const workspace::FileTreeNode& node : nodes) {
    if (node.kind == "file") out.push_back({{"path", node.path}, {"type", "file"}});
    if (node.children) collect_files(*node.children, out);
  }
}

}  // namespace

runtime::Task<GatewayCommandResult> list_dir_command(const RemoteRequest& request) {
  auto work = [&request]() -> GatewayCommandResult {
    shell::App& app = request.app;
    const std::string path = payload_text(request.payload(), {"path"}).value_or("/");
    auto scope = remote_folder_scope(app, request.payload());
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
    auto folder = remote_target_folder(app, request.payload());
    if (!folder.ok()) return error_of(folder);
    auto tree = workspace::build_workspace_file_tree(app.state().get<lanes::ChatLaneHost>().paths(), *folder);
    if (!tree.ok()) return error_of(tree);
    Json files = Json::array();
    collect_files(tree->tree, files);
    auto text = to_json_text(files);
    return gateway_done_result(text.ok() ? std::move(text).value() : std::string("[]"),
                               Json{{"files", std::move(files)}});
  };
  co_return co_await answer_off_thread(request.app, std::move(work));
}

}  // namespace quorvex::gateway::remote
