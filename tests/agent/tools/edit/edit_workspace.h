#pragma once
// A real temporary workspace for the file mutation tools: a chat "thread-1" bound to the folder
// "ws" (writable) with the read-only folder "ref" attached, the window "main", the change hooks
// the app uses (tree generations, index under its locks, edit attribution) and a sink that keeps
// the events the tools send.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lanes/chat_lane_host.h"
#include "ports/event_sink.h"
#include "registry/app_registry.h"
#include "testing/temp_data_home.h"
#include "agent/tools/edit/edit_context.h"
#include "agent/tools/edit/edit_tools.h"
#include "workspace/edit_attribution.h"
#include "workspace/workspace_change_hooks.h"

namespace quorvex::testing {}

// The shared helpers of quorvex::testing are reachable through this namespace too, so that
// `testing::` names them wherever this header is seen (a unity batch sees it in every later source).
namespace quorvex::tools::edit::testing {
using namespace quorvex::testing;

class KeptEvents : public ports::EventSink {
 public:
  struct Sent {
    std::string event;
    Json payload;
  };
  Status emit(const std::string& event, const Json& payload) override {
    sent.push_back({event, payload});
    return {};
  }
  Status emit_to(const std::string&, const std::string& event, const Json& payload) override {
    return emit(event, payload);
  }
  std::vector<Sent> sent;
};

class EditWorkspaceTest : public ::testing::Test {
 protected:
  EditWorkspaceTest() : EditWorkspaceTest(std::filesystem::temp_directory_path()) {}
  // The home made in `home_base`: a jail test keeps it out of /tmp, where every jailed command sees a /tmp
  // of its chat's own.
  explicit EditWorkspaceTest(const std::filesystem::path& home_base) : home_(home_base) {
    base_ = std::filesystem::canonical(home_.path());
    ws_ = base_ / "ws";
    ref_ = base_ / "ref";
    std::filesystem::create_directories(ws_);
    std::filesystem::create_directories(ref_);
    lanes::PersistedLanes persisted;
    lanes::ChatBinding binding;
    binding.chat_id = "thread-1";
    binding.main = {ws_.string(), true};
    binding.attached = {{ref_.string(), false}};
    persisted.bindings["thread-1"] = binding;
    lanes_ = std::make_unique<lanes::ChatLaneHost>(persisted, home_.app_paths());
    registry_ = std::make_unique<registry::AppRegistry>(home_.app_paths());
    attribution_ = std::make_shared<workspace::EditAttribution>();
    hooks_ =
        workspace::make_workspace_change_hooks(std::make_shared<workspace::WorkspaceIndexLocks>(),
                                               std::make_shared<workspace::TreeGenerations>(), attribution_);
  }

  EditContext context() {
    return EditContext{
        {*lanes_, std::string("thread-1"), workspace::ChangingWindow{*registry_, "main"}, hooks_, events_}, {}, {}};
  }

  EditResult run(const std::string& name, const Json& arguments,
                     const std::vector<std::string>& seated = {}) {
    return apply_edit_call(context(), ToolCall{"call-1", name, "transport-1", arguments}, seated);
  }

  void put(const std::string& relative, const std::string& bytes, const std::filesystem::path& folder = {}) {
    const std::filesystem::path file = (folder.empty() ? ws_ : folder) / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }

  std::string bytes_of(const std::string& relative, const std::filesystem::path& folder = {}) {
    std::ifstream in((folder.empty() ? ws_ : folder) / relative, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  bool exists(const std::string& relative) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(ws_ / relative, error));
  }

  quorvex::testing::TempDataHome home_;
  std::filesystem::path base_, ws_, ref_;
  std::unique_ptr<lanes::ChatLaneHost> lanes_;
  std::unique_ptr<registry::AppRegistry> registry_;
  std::shared_ptr<workspace::EditAttribution> attribution_;
  workspace::WorkspaceChangeHooks hooks_;
  std::shared_ptr<KeptEvents> events_ = std::make_shared<KeptEvents>();
};

}  // namespace quorvex::tools::edit::testing
