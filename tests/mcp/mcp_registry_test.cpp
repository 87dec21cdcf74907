// The MCP session registry: a live session is reused with the tools it listed, a marked or failed
// entry connects afresh (with the legacy handshake as the second attempt), a failed listing leaves
// no process behind, a disconnect ends the server's process, and a tool call runs without the
// registry's mutex.
#include "mcp/mcp_registry.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "mcp_session_fixture.h"
#include "testing/temp_dir.h"

namespace quorvex::mcp {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class McpRegistryTest : public testing::McpSessionTest {
 protected:
  void SetUp() override {
    McpSessionTest::SetUp();
    if (IsSkipped()) return;
    registry_ = std::make_unique<Registry>(services(2s));
  }

  Result<std::vector<McpTool>> open(const std::string& id, McpConnection connection) {
    return run<Result<std::vector<McpTool>>>([&]() -> runtime::Task<Result<std::vector<McpTool>>> {
      auto opening = open_mcp_session_tools(*registry_, id, "Fixture " + id, connection);
      co_return co_await std::move(opening);
    });
  }

  McpSessionEntry entry(const std::string& id) {
    return run<McpSessionEntry>([&]() -> runtime::Task<McpSessionEntry> {
      auto sessions = co_await registry_->sessions.lock();
      auto found = sessions->by_server.find(id);
      co_return found == sessions->by_server.end() ? McpSessionEntry{} : found->second;
    });
  }

  McpSessionHandle handle(const std::string& id) {
    return run<McpSessionHandle>([&]() -> runtime::Task<McpSessionHandle> {
      auto finding = mcp_session_handle(*registry_, id);
      co_return co_await std::move(finding);
    });
  }

  void disconnect(const std::string& id) {
    run<bool>([&]() -> runtime::Task<bool> {
      auto closing = disconnect_mcp_session(*registry_, id);
      co_await std::move(closing);
      co_return true;
    });
  }

  std::pair<std::string, std::string> pid_env(const std::string& name) {
    return {"MCP_FIXTURE_PID_FILE", (scratch_.path() / name).string()};
  }
  pid_t pid_of(const std::string& name) {
    std::ifstream text(scratch_.path() / name);
    pid_t pid = 0;
    text >> pid;
    return pid;
  }
  static bool alive(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

  quorvex::testing::TempDir scratch_;
  std::unique_ptr<Registry> registry_;
};

TEST_F(McpRegistryTest, ALiveSessionIsReusedUntilMarkedForReconnection) {
  const auto server = fixture("basic", {pid_env("pid")});
  auto first = open(" calc ", server);
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_EQ(first->size(), 4u);
  const pid_t started = pid_of("pid");
  ASSERT_TRUE(alive(started));
  fs::remove(scratch_.path() / "pid");

  auto again = open("calc", server);  // the id is trimmed: the same entry
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again->size(), 4u);
  EXPECT_FALSE(fs::exists(scratch_.path() / "pid"));  // nothing was started or asked

  run<bool>([&]() -> runtime::Task<bool> {
    auto marking = mark_mcp_session_for_reconnect(*registry_, "calc");
    co_await std::move(marking);
    co_return true;
  });
  EXPECT_EQ(handle("calc"), nullptr);
  auto reconnected = open("calc", server);
  ASSERT_TRUE(reconnected.ok()) << reconnected.error();
  EXPECT_FALSE(alive(started));  // the old session was closed before the new one started
  EXPECT_TRUE(alive(pid_of("pid")));
  EXPECT_NE(pid_of("pid"), started);
  EXPECT_NE(handle("calc"), nullptr);
}

TEST_F(McpRegistryTest, AServerOfTheOlderHandshakeConnectsOnTheSecondAttempt) {
  auto tools = open("old", fixture("legacy-only"));
  ASSERT_TRUE(tools.ok()) << tools.error();
  const McpSessionEntry old = entry("old");
  EXPECT_TRUE(old.live());
  EXPECT_FALSE(old.last_error.has_value());
  EXPECT_EQ(old.session->hello().protocol_version, "2024-11-05");
}

TEST_F(McpRegistryTest, AFailedEntryRemembersWhyAndTheNextOpenRetries) {
  registry_ = std::make_unique<Registry>(services(300ms));
  auto failed = open("flaky", fixture("silent"));
  ASSERT_FALSE(failed.ok());
  const std::string timed_out = "initialize: MCP request timed out after 300 milliseconds";
  EXPECT_EQ(failed.error(), "MCP connect failed: " + timed_out + "; legacy fallback: " + timed_out);
  McpSessionEntry remembered = entry("flaky");
  EXPECT_TRUE(remembered.failed);
  EXPECT_EQ(remembered.last_error, failed.error());
  EXPECT_EQ(remembered.session, nullptr);
  EXPECT_EQ(handle("flaky"), nullptr);

  registry_ = std::make_unique<Registry>(services(5s));
  auto retried = open("flaky", fixture("basic"));
  ASSERT_TRUE(retried.ok()) << retried.error();
  EXPECT_TRUE(entry("flaky").live());
}

TEST_F(McpRegistryTest, AFailedListingClosesTheNewSession) {
  auto tools = open("lister", fixture("list-fails", {pid_env("pid")}));
  ASSERT_FALSE(tools.ok());
  EXPECT_EQ(tools.error(), "tools/list: MCP error -32603: listing broke");
  EXPECT_TRUE(entry("lister").failed);
  EXPECT_EQ(entry("lister").session, nullptr);
  EXPECT_FALSE(alive(pid_of("pid")));
}

TEST_F(McpRegistryTest, AToolCallRunsWithoutTheRegistryMutex) {
  ASSERT_TRUE(open("slow", fixture("basic")).ok());
  McpSessionHandle slow = handle("slow");
  ASSERT_NE(slow, nullptr);
  std::promise<Result<std::string>> hung_outcome;
  auto hung_done = hung_outcome.get_future();
  runtime_.spawn([&hung_outcome, slow]() -> runtime::Task<void> {
    std::string tool = "hang";
    auto waiting =
        call_mcp_tool(slow, std::move(tool), Json::object(), std::chrono::milliseconds(60'000), std::nullopt);
    hung_outcome.set_value(co_await std::move(waiting));
  });

  // While that call waits, the registry serves others: another server opens, the same server's
  // session is found again and called.
  auto other = open("other", fixture("basic"));
  ASSERT_TRUE(other.ok()) << other.error();
  McpSessionHandle again = handle("slow");
  ASSERT_EQ(again, slow);
  auto echoed = call(again, "echo", Json{{"text", "beside the hung call"}});
  ASSERT_TRUE(echoed.ok()) << echoed.error();
  EXPECT_EQ(hung_done.wait_for(0s), std::future_status::timeout);

  disconnect("slow");  // ends the session under the waiting call
  ASSERT_EQ(hung_done.wait_for(10s), std::future_status::ready);
  auto hung = hung_done.get();
  ASSERT_FALSE(hung.ok());
  EXPECT_EQ(hung.error(), "tools/call: MCP session closed");
}

TEST_F(McpRegistryTest, DisconnectEndsTheServerProcessAndForgetsTheEntry) {
  ASSERT_TRUE(open("gone", fixture("basic", {pid_env("pid")})).ok());
  const pid_t pid = pid_of("pid");
  ASSERT_TRUE(alive(pid));
  disconnect("  gone ");
  EXPECT_FALSE(alive(pid));
  EXPECT_EQ(handle("gone"), nullptr);
  EXPECT_FALSE(entry("gone").session);
  disconnect("");         // a blank id does nothing
  disconnect("unknown");  // nor does one without an entry
}

TEST_F(McpRegistryTest, AtExitEverySessionsProcessEnds) {
  ASSERT_TRUE(open("a", fixture("basic", {pid_env("a")})).ok());
  ASSERT_TRUE(open("b", fixture("basic", {pid_env("b")})).ok());
  registry_->close_all_now();
  EXPECT_FALSE(alive(pid_of("a")));
  EXPECT_FALSE(alive(pid_of("b")));
}

}  // namespace
}  // namespace quorvex::mcp
