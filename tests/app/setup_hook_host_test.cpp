// The setup hook as the application runs it, through the headless test host:
// the files a start leaves in a fresh HOME.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/app_context.h"
#include "app/cli_shim.h"
#include "support/uuid.h"
#include "testing/child_process.h"
#include "testing/file_text.h"
#include "testing/host_test.h"

namespace quorvex::app {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::mode_of;
using testing::TestHostOptions;

std::string identifier() { return app::build_app_context().value().config.identifier; }

class SetupHookThroughTheHost : public testing::HostTest {
 protected:
  // Starts a host with the data home's HOME (XDG folders left to their defaults), waits until it
  // answers one call, and ends it.
  testing::TestHostExit run_host_once() const {
    TestHostOptions options = host_options();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
      options.env[name] = std::nullopt;
    }
    auto host = start_host(options);
    EXPECT_TRUE(host->call("vantor_desktop_platform").has_value());
    return host->close_and_wait();
  }
};

TEST_F(SetupHookThroughTheHost, WritesShimsCommandListAndInstallId) {
  const fs::path home = app_paths().home;

  const fs::path config = home / ".config" / "Quorvex";

  const auto first = run_host_once();
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.err.find("[desktop-install]"), std::string::npos) << first.err;

  const fs::path host_exe = fs::canonical(testing::built_program("quorvex-test-host"));
  EXPECT_EQ(read_text(config / "cli.json"), to_pretty_json_text(cli_command_list(host_exe)).value());
  EXPECT_EQ(read_text(config / "bin" / "quorvex"), cli_shim_text(host_exe));
  EXPECT_EQ(mode_of(config / "bin" / "quorvex"), 0700u);  // in the application's own folder
  EXPECT_EQ(read_text(home / ".local" / "bin" / "quorvex"), cli_shim_text(host_exe));
  EXPECT_EQ(mode_of(home / ".local" / "bin" / "quorvex"), 0755u);
  // The peer server's session file went with the instance that wrote it.
  EXPECT_FALSE(fs::exists(config / "peer-session.json"));

  const fs::path id_file = home / ".local" / "share" / identifier() / "desktop-install-id";
  const std::string id = read_text(id_file);
  ASSERT_EQ(id.size(), 37u) << id;
  EXPECT_EQ(parse_uuid(id.substr(0, 36)), id.substr(0, 36));

  // A second start keeps the id and replaces an outdated command list whole.
  std::ofstream(config / "cli.json") << R"({"bin":"/old/quorvex","commands":["oneshot"],"extra":true})";
  const auto second = run_host_once();
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(read_text(id_file), id);
  EXPECT_EQ(read_text(config / "cli.json"), to_pretty_json_text(cli_command_list(host_exe)).value());
}

TEST_F(SetupHookThroughTheHost, WithoutHomeOnlyTheConfigShimIsWritten) {
  // The XDG folders are <root>/config, <root>/data and <root>/cache.
  TestHostOptions options = host_options();
  options.env["HOME"] = std::nullopt;
  auto host = start_host(options);
  EXPECT_TRUE(host->call("vantor_desktop_platform").has_value());
  const auto exit = host->close_and_wait();
  EXPECT_EQ(exit.exit_code, 0) << exit.err;
  EXPECT_TRUE(fs::exists(root() / "config" / "Quorvex" / "bin" / "quorvex"));
  EXPECT_TRUE(fs::exists(root() / "config" / "Quorvex" / "cli.json"));
  EXPECT_TRUE(fs::exists(root() / "data" / identifier() / "desktop-install-id"));
}

}  // namespace
}  // namespace quorvex::app
