// Window mode on the headless backend: what the built application holds and
// what the setup hook leaves behind.
#include "app/desktop_app.h"

#include <sys/stat.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/cli_shim.h"
#include "app/menu_handler.h"
#include "app/process_slots.h"
#include "audio/native_audio_registry.h"
#include "gateway/gateway_controller.h"
#include "lanes/chat_lane_host.h"
#include "mcp/mcp_registry.h"
#include "peer/core/peer_controller.h"
#include "platform/headless/headless_backend.h"
#include "registry/app_registry.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "support/uuid.h"
#include "testing/file_text.h"
#include "testing/fresh_process.h"
#include "testing/temp_dir.h"
#include "agent/core/house_tool_seating_host.h"
#include "agent/turn/host_provider_seat.h"
#include "registry/host_turn_dispatch.h"

namespace quorvex::app {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::mode_of;

// Builds and runs the app as the entry point does, then checks what the setup hook left behind.
void start_up_and_check() {
  testing::TempDir dir;
  // The start environment as the entry point reads it from variables like these.
  ports::EnvironmentVariables variables;
  variables.values = {{"HOME", (dir.path() / "home").string()},
                      {"XDG_CONFIG_HOME", (dir.path() / "config").string()},
                      {"XDG_DATA_HOME", (dir.path() / "data").string()},
                      {"XDG_CACHE_HOME", (dir.path() / "cache").string()},
                      {"XDG_RUNTIME_DIR", (dir.path() / "run").string()}};
  fs::create_directories(dir.path() / "run");
  const StartEnvironment environment = start_environment_from(variables);

  auto backend = platform::make_headless_backend();
  platform::HeadlessBackend* headless = backend.get();
  auto app = build_desktop_app(std::move(backend), environment);

  auto& state = app->state();
  EXPECT_TRUE(state.try_get<registry::AppRegistry>());
  EXPECT_TRUE(state.try_get<lanes::ChatLaneHost>());
  EXPECT_TRUE(state.try_get<tools::HouseToolSeatingHost>());
  EXPECT_TRUE(state.try_get<turn::HostProviderSeat>());
  EXPECT_TRUE(state.try_get<audio::NativeAudioRegistry>());
  EXPECT_TRUE(state.try_get<mcp::Registry>());
  EXPECT_TRUE(state.try_get<orchestrator::table::OrchestratorHostController>());
  EXPECT_TRUE(state.try_get<turn::HostTurnDispatch>());
  ASSERT_TRUE(state.try_get<ports::AppPaths>());
  ports::AppPaths expected{dir.path() / "data" / "Quorvex", dir.path() / "cache" / "Quorvex",
                           dir.path() / "config" / "Quorvex", dir.path() / "home",
                           dir.path() / "data" / "dev.quorvex.desktop"};
  expected.git_configs = {dir.path() / "home" / ".gitconfig", dir.path() / "home" / ".config" / "git" / "config",
                          dir.path() / "config" / "git" / "config", "/etc/gitconfig"};
  expected.git_attributes = {dir.path() / "home" / ".config" / "git" / "attributes",
                             dir.path() / "config" / "git" / "attributes"};
  EXPECT_EQ(state.get<ports::AppPaths>(), expected);
  EXPECT_EQ(state.get<registry::AppRegistry>().paths(), state.get<ports::AppPaths>());
  EXPECT_EQ(state.get<lanes::ChatLaneHost>().paths(), state.get<ports::AppPaths>());
  EXPECT_TRUE(state.try_get<ports::AppSettings>());
  EXPECT_FALSE(state.try_get<gateway::GatewayController>()) << "added by the setup hook";
  EXPECT_FALSE(state.try_get<peer::PeerController>()) << "added by the setup hook";

  bool checked = false;
  app->run_on_main_thread([&] {
    checked = true;
    EXPECT_TRUE(state.try_get<gateway::GatewayController>());
    EXPECT_TRUE(state.try_get<peer::PeerController>());
    EXPECT_EQ(state.get<registry::AppRegistry>().lock_windows_or_fatal()->count("main"), 1u);

    const ProcessSlots& slots = process_slots();
    EXPECT_TRUE(on_main_thread());
    ASSERT_TRUE(slots.app_handle.is_set());
    EXPECT_EQ(*slots.app_handle.get(), app.get());
    ASSERT_TRUE(slots.agent_data_dir.is_set());
    EXPECT_EQ(*slots.agent_data_dir.get(), dir.path() / "data" / app->identity().identifier);

    auto window = headless->window("main");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->config.background, (shell::Rgba{11, 11, 10, 255}));
    EXPECT_EQ(headless->menus().size(), application_menus().size());
    app->exit(0);
  });
  EXPECT_EQ(run_built_app(*app), 0);
  EXPECT_TRUE(checked);

  const auto exe = current_executable_path();
  ASSERT_TRUE(exe);
  const fs::path config = dir.path() / "config" / "Quorvex";
  EXPECT_EQ(read_text(config / "bin" / "quorvex"), cli_shim_text(*exe));
  EXPECT_EQ(mode_of(config / "bin" / "quorvex"), 0700u);
  EXPECT_EQ(read_text(dir.path() / "home" / ".local" / "bin" / "quorvex"), cli_shim_text(*exe));
  EXPECT_EQ(read_text(config / "cli.json"), to_pretty_json_text(cli_command_list(*exe)).value());

  const std::string id = read_text(dir.path() / "data" / app->identity().identifier / "desktop-install-id");
  ASSERT_EQ(id.size(), 37u);
  EXPECT_EQ(parse_uuid(id.substr(0, 36)), id.substr(0, 36));
  EXPECT_EQ(id.back(), '\n');
}

// The process slots and the install id cell are set once a process, as the app starts once: the
// start runs in a process of its own, so a second run of the test (or another test that started an
// app first) finds them empty as the app does.
TEST(DesktopApp, SetupHookCompletesStartUp) {
  testing::expect_in_fresh_process([] {
    // The fresh process's own report is not shown: its failed checks come back as the text.
    ::testing::TestPartResultArray results;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
      start_up_and_check();
    }
    std::string failed;
    for (int i = 0; i < results.size(); ++i) {
      const ::testing::TestPartResult& result = results.GetTestPartResult(i);
      if (!result.failed()) continue;
      failed += std::string(result.file_name() != nullptr ? result.file_name() : "") + ":" +
                std::to_string(result.line_number()) + ": " + result.message() + "\n";
    }
    return failed;
  });
}

}  // namespace
}  // namespace quorvex::app
