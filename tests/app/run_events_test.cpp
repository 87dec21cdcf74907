#include "app/run_events.h"

#include <gtest/gtest.h>

#include "gateway/gateway_controller.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "peer/core/peer_controller.h"
#include "peer/core/peer_session_file.h"
#include "platform/headless/headless_backend.h"
#include "registry/app_registry.h"
#include "testing/temp_dir.h"

namespace quorvex::app {
namespace {

class RunEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<shell::App>(platform::make_headless_backend(),
                                        shell::AppIdentity{"Quorvex", "dev.quorvex.test", "0.0.0"});
    app_->state().manage(std::make_shared<registry::AppRegistry>());
    app_->state().manage(orchestrator::table::new_orchestrator_host_controller());
    app_->state().manage(std::make_shared<gateway::GatewayController>(*app_));
    app_->state().manage(peer::new_peer_controller(config_folder()));
  }

  std::filesystem::path config_folder() const { return dir_.path() / "Quorvex"; }

  testing::TempDir dir_;
  std::unique_ptr<shell::App> app_;
};

TEST_F(RunEvents, ExitRequestResetsTheGatewayAndCleansUpThePeer) {
  auto& gateway = app_->state().get<gateway::GatewayController>();
  gateway.set_session_credentials("main", Json{{"model", "m"}});
  auto& peer = app_->state().get<peer::PeerController>();
  runtime::CancellationToken stop;
  peer.set_stop_signal(stop);
  peer.set_session_token("tok");
  ASSERT_TRUE(peer::write_peer_session_file(config_folder(), 17834, "tok").ok());
  const auto file = dir_.path() / "Quorvex" / "peer-session.json";
  ASSERT_TRUE(std::filesystem::exists(file));

  for (auto event : {shell::RunEvent::Ready, shell::RunEvent::Exit}) on_run_event(*app_, event);
  EXPECT_TRUE(gateway.window_session_credentials("main")) << "only an exit request cleans up";
  EXPECT_FALSE(stop.is_cancelled());

  on_run_event(*app_, shell::RunEvent::ExitRequested);
  EXPECT_FALSE(gateway.window_session_credentials("main"));
  EXPECT_TRUE(stop.is_cancelled());
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(RunEvents, DestroyedWorkspaceWindowLeavesTheRegistry) {
  auto& registry = app_->state().get<registry::AppRegistry>();
  {
    auto windows = registry.lock_windows_or_fatal();
    windows->insert_or_assign("workspace-1", registry::WindowEntry{});
    windows->insert_or_assign("workspace-2", registry::WindowEntry{});
  }
  auto handler = workspace_window_event_handler("workspace-1");
  handler(*app_, shell::WindowEventKind::Focused);
  handler(*app_, shell::WindowEventKind::CloseRequested);
  EXPECT_EQ(registry.lock_windows_or_fatal()->size(), 2u);
  handler(*app_, shell::WindowEventKind::Destroyed);
  auto windows = registry.lock_windows_or_fatal();
  EXPECT_EQ(windows->count("workspace-1"), 0u);
  EXPECT_EQ(windows->count("workspace-2"), 1u);
}

}  // namespace
}  // namespace quorvex::app
