#pragma once
// The host services a job's preparation runs with, in this process: the app's services as the agent
// tools reach them (chat lanes on a data home of the test's own, the workspace index locks, the one
// window "main"), the windows' events kept, and side calls sent through a transfer loop of the
// fixture's own (tests point them at the local provider on 127.0.0.1).

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "agent/dispatch/dispatch_round_fixture.h"
#include "agent/loop/state/host_turn_services.h"
#include "http/transfer_loop.h"
#include "orchestrator/host/host_backend.h"
#include "orchestrator/host/orchestrator_host_services.h"
#include "registry/window_routing.h"
#include "runtime/task_group.h"
#include "runtime/run_task.h"

namespace quorvex::orchestrator::host::testing {

class PrepHostTest : public dispatch::testing::DispatchRoundTest {
 protected:
  PrepHostTest()
      : tasks_(runtime_, "prep-test"),
        dispatch_(turn::new_host_turn_dispatch()),
        services_(std::make_shared<OrchestratorHostServices>(OrchestratorHostServices{
            runtime_, tasks_, tools::HostTurnWindows{*events_, *windows_, dispatch_}, *lanes_, nullptr,
            home_.app_paths(), settings_, nullptr, starter_,
            turn_services(), nullptr})),
        backend_(services_) {}

  // The agent tools over the round's folders, with the fixture's dispatch and provider client.
  host_turn::HostTurnServices turn_services() {
    tools::AgentToolHost tools = host();
    tools.dispatch = dispatch_;
    tools.provider.transfers = loop_.client();
    tools.provider.referer = "https://quorvex.test";
    return host_turn::HostTurnServices{std::move(tools), nullptr, tasks_, {}};
  }

  // The chat's window for its notices.
  void show_in_window(const std::string& chat, const std::string& label = "main") {
    registry::bind_thread_window(dispatch_.routing(), chat, label);
  }

  // The notices the windows got: {action, body, windowLabel} of each, in order.
  std::vector<Json> notices() {
    std::vector<Json> kept;
    for (const auto& [event, payload] : events_->sent()) {
      if (event == "vantor://host-turn-notify") kept.push_back(payload);
    }
    return kept;
  }

  template <class T>
  T run(std::function<runtime::Task<T>()> make) {
    return runtime::testing::run_task<T>(runtime_, std::move(make), std::chrono::seconds(60));
  }

  ports::AppSettings settings_;
  start::TurnStarter starter_;
  http::TransferLoop loop_;
  runtime::TaskGroup tasks_;
  turn::HostTurnDispatch dispatch_;
  std::shared_ptr<OrchestratorHostServices> services_;
  HostBackend backend_;
};

// Provider settings of a job on an OpenAI-compatible endpoint.
inline ProviderSettingsArg endpoint_settings(const std::string& endpoint, const std::string& key = "sk-job-key") {
  records::HostTurnLlmOverlay overlay;
  overlay.provider = "openai_compatible";
  overlay.model = "vendor/model";
  overlay.api_key = key;
  overlay.endpoint = endpoint;
  return overlay;
}

}  // namespace quorvex::orchestrator::host::testing
