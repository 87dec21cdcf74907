// A stdio MCP server is contained: what it starts ends with it, also a process it moved into a session
// of its own, when the session is closed. And it sees only a small base of the application's
// environment (as the MCP SDK's stdio client gives) plus its own variables.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "mcp_session_fixture.h"
#include "testing/ended_process.h"
#include "testing/env_guard.h"
#include "testing/jail_support.h"
#include "testing/temp_dir.h"

namespace quorvex::mcp::testing {
namespace {

namespace fs = std::filesystem;

class McpStdioContainment : public McpSessionTest {
 protected:
  // Each way a server is contained here: by a keeper, and in a PID namespace where bubblewrap works.
  std::vector<std::pair<std::string, std::shared_ptr<platform::JailProbe>>> containments() const {
    std::vector<std::pair<std::string, std::shared_ptr<platform::JailProbe>>> ways{
        {"keeper", std::make_shared<platform::JailProbe>(platform::JailSupport{})}};
    if (quorvex::testing::host_jail_support().mechanism == platform::JailMechanism::mount_namespace) {
      ways.emplace_back("pid namespace", quorvex::testing::host_jail_probe());
    }
    return ways;
  }

  Result<McpSessionHandle> connect_with(McpConnection connection, std::shared_ptr<platform::JailProbe> jail) {
    McpClientServices with_jail = services();
    with_jail.jail = std::move(jail);
    return run<Result<McpSessionHandle>>([connection, with_jail]() -> runtime::Task<Result<McpSessionHandle>> {
      auto connecting = connect_mcp_session(current_version_offer(), connection, with_jail);
      co_return co_await std::move(connecting);
    });
  }
};

TEST_F(McpStdioContainment, ASetsidGrandchildEndsWhenTheSessionCloses) {
  for (const auto& [name, jail] : containments()) {
    SCOPED_TRACE(name);
    quorvex::testing::TempDir scratch;
    const fs::path record = scratch.path() / "setsid.pid";
    auto session = connect_with(fixture("basic", {{"MCP_FIXTURE_SETSID_FILE", record.string()}}), jail);
    ASSERT_TRUE(session.ok()) << session.error();
    ASSERT_TRUE(quorvex::testing::wait_recorded_process_running(record));
    close(*session);
    EXPECT_TRUE(quorvex::testing::recorded_process_ended(record));
  }
}

TEST_F(McpStdioContainment, TheServerSeesABaseEnvironmentAndItsOwnVariables) {
  quorvex::testing::EnvGuard env;
  env.set("OPENAI_API_KEY", "sk-of-the-app");
  env.set("QUORVEX_HOUSE_TOKEN", "app-setting");
  env.set("USER", "someone");
  for (const auto& [name, jail] : containments()) {
    SCOPED_TRACE(name);
    auto session = connect_with(fixture("basic", {{"SERVER_OWN", "own value"}}), jail);
    ASSERT_TRUE(session.ok()) << session.error();
    for (const auto& [variable, expected] : std::vector<std::pair<std::string, std::string>>{
             {"OPENAI_API_KEY", "(unset)"},
             {"QUORVEX_HOUSE_TOKEN", "(unset)"},
             {"SERVER_OWN", "own value"},
             {"USER", "someone"},
             {"PATH", std::getenv("PATH")}}) {
      auto value = call(*session, "env", Json{{"name", variable}});
      ASSERT_TRUE(value.ok()) << value.error();
      EXPECT_EQ(*value, expected) << variable;
    }
    close(*session);
  }
}

}  // namespace
}  // namespace quorvex::mcp::testing
