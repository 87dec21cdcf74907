#pragma once
// Rounds of tool calls run through the real dispatcher in this process: the app's services as the
// agent tools reach them (chat lanes and the app registry on a data home of the test's own, the
// windows' terminal hosts, the workspace index locks, a snippets folder, the one window "main")
// and a sink that keeps the events the tools send. A
// chat is bound to a real folder below the test's folder; the repeat tracker lives on from round
// to round, as a turn's does.
//
//   class MyArmTest : public quorvex::dispatch::testing::DispatchRoundTest {};
//   TEST_F(MyArmTest, Reads) {
//     const auto folder = bind_chat("chat-1");
//     put(folder / "a.txt", "hello\n");
//     const auto out = run_round({call("c1", "workspace_read_files", {{"paths", {"a.txt"}}})});
//     EXPECT_EQ(out.receipts[0]["status"], "done");
//   }

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/core/agent_tool_host.h"
#include "agent/dispatch/execute_agent_tool.h"
#include "lanes/chat_lane_host.h"
#include "lanes/folder_bindings.h"
#include "mcp/mcp_registry.h"
#include "mcp/mcp_secret_store.h"
#include "ports/event_sink.h"
#include "ports/windows.h"
#include "registry/app_registry.h"
#include "runtime/cancellation.h"
#include "runtime/run_task.h"
#include "runtime/runtime.h"
#include "testing/kept_events.h"
#include "testing/temp_data_home.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/window_terminal_hosts.h"
#include "agent/core/tool_call.h"
#include "agent/core/tool_turn_context.h"
#include "agent/core/round/tool_repeat_tracker.h"
#include "registry/host_turn_dispatch.h"
#include "workspace/ai_file_policy.h"
#include "workspace/workspace_index_locks.h"

namespace quorvex::testing {}

// The shared helpers of quorvex::testing are reachable through this namespace too, so that
// `testing::` names them wherever this header is seen (a unity batch sees it in every later source).
namespace quorvex::dispatch::testing {
using namespace quorvex::testing;

// Keeps every event the tools send.
using KeptEvents = quorvex::testing::KeptEvents;

inline tools::ToolCall call(std::string id, std::string name, Json arguments = Json::object()) {
  tools::ToolCall made;
  made.id = id;
  made.name = std::move(name);
  made.transport_tool_call_id = "transport-" + id;
  made.arguments = std::move(arguments);
  return made;
}

inline void put(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// The windows of the app: "main" alone.
class OneWindow : public ports::WindowDirectory {
 public:
  std::vector<std::string> window_labels() const override { return {"main"}; }
  bool has_window(const std::string& label) const override { return label == "main"; }
  std::optional<std::string> focused_window() const override { return "main"; }
};

// What a round is run with besides its calls.
struct RoundSetup {
  std::string thread_id = "chat-1";
  std::string window_label = "main";
  runtime::CancellationToken cancel;
  records::TurnPolicy policy = records::window_turn_policy();
};

class DispatchRoundTest : public ::testing::Test {
 protected:
  DispatchRoundTest()
      : base_(std::filesystem::canonical(home_.path())),
        lanes_(std::make_shared<lanes::ChatLaneHost>(lanes::PersistedLanes{}, home_.app_paths())) {}

  // Binds the chat to the folder <test folder>/<name>, made first; its canonical path.
  std::filesystem::path bind_chat(const std::string& chat, const std::string& name = "ws") {
    const std::filesystem::path folder = base_ / name;
    std::filesystem::create_directories(folder);
    auto bound = lanes::bind_chat_folder(lanes_->lanes(), chat, folder.string());
    EXPECT_TRUE(bound.ok()) << (bound.ok() ? "" : bound.error());
    return folder;
  }

  tools::AgentToolHost host() {
    tools::AgentToolHost made{runtime_,
                       home_.app_paths(),
                       without_lanes_ ? nullptr : lanes_,
                       registry_,
                       terminals_,
                       index_locks_,
                       policies_,
                       {},
                       events_,
                       windows_,
                       turn::HostTurnDispatch(std::make_shared<turn::HostTurnDispatchInner>()),
                       home_.app_paths().data / "snippets",
                       mcp_,
                       {},
                       services_};
    made.mcp_secrets = mcp_secrets_;
    made.browser = browser_;
    return made;
  }

  tools::ToolRoundOutput run_round(std::vector<tools::ToolCall> calls, RoundSetup setup = {}) {
    turn_.thread_id = setup.thread_id;
    turn_.turn_id = "turn-1";
    const tools::TurnRequestMetadata metadata;
    tools::AgentToolHost agent_host = host();
    auto make = [&]() {
      ToolRoundRequest request{calls,        metadata,          turn_, setup.cancel, tracker_,
                               setup.window_label, setup.policy};
      return execute_agent_tool(agent_host, std::move(request));
    };
    return runtime::testing::run_task<tools::ToolRoundOutput>(runtime_, make, std::chrono::seconds(60));
  }

  // The terminal host of the window (made when it has none).
  std::shared_ptr<terminal::TerminalHost> window_terminals(const std::string& label = "main") {
    return terminals_->host_for(label);
  }

  ::quorvex::testing::TempDataHome home_;
  std::filesystem::path base_;  // the test's folder, by its canonical path
  std::shared_ptr<lanes::ChatLaneHost> lanes_;
  bool without_lanes_ = false;  // the app registered no chat lanes
  std::shared_ptr<registry::AppRegistry> registry_ = std::make_shared<registry::AppRegistry>(home_.app_paths());
  std::shared_ptr<tools::WindowTerminalHosts> terminals_ = std::make_shared<tools::WindowTerminalHosts>();
  std::shared_ptr<workspace::WorkspaceIndexLocks> index_locks_ = std::make_shared<workspace::WorkspaceIndexLocks>();
  std::shared_ptr<workspace::AiFilePolicyMemory> policies_ = std::make_shared<workspace::AiFilePolicyMemory>();
  std::shared_ptr<KeptEvents> events_ = std::make_shared<KeptEvents>();
  std::shared_ptr<const ports::WindowDirectory> windows_ = std::make_shared<OneWindow>();
  tools::AgentServiceAddresses services_;
  std::shared_ptr<mcp::McpRegistry> mcp_;             // null: the app registered no MCP sessions
  std::shared_ptr<mcp::McpSecretStore> mcp_secrets_;  // null: no MCP server secrets are stored
  // The agent browser of the tools; null: none. A test that sets one resets it before the runtime goes.
  std::shared_ptr<browser::AgentBrowser> browser_;
  tools::ToolTurnContext turn_;
  tools::ToolRepeatTracker tracker_;
  runtime::Runtime runtime_;  // last: its threads end before anything they use goes
};

}  // namespace quorvex::dispatch::testing
