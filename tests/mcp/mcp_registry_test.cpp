// The MCP session registry: a live session is reused with the tools it listed, a marked or failed
// entry connects afresh, a handshake that fails (a refused or unknown protocol version, a server
// that does not answer) ends the open at once with one start of the program, a failed listing
// leaves no process behind, a disconnect ends the server's process, a server that
// does not answer holds back no other server, two opens of one server share one connection, and a
// tool call runs without the registry's mutex.
#include "mcp/mcp_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mcp_session_fixture.h"
#include "testing/ended_process.h"
#include "testing/file_text.h"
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
  // Whether the process whose id the server wrote to `name` still runs (a zombie has ended).
  bool runs(const std::string& name) {
    return !static_cast<bool>(quorvex::testing::recorded_process_ended(scratch_.path() / name));
  }

  // The server's environment: it logs every start to `log` and, with `gate`, answers initialize only
  // once that file exists.
  std::vector<std::pair<std::string, std::string>> logged_env(const std::string& log, const std::string& gate = "") {
    std::vector<std::pair<std::string, std::string>> env{{"MCP_FIXTURE_START_LOG", (scratch_.path() / log).string()}};
    if (!gate.empty()) env.emplace_back("MCP_FIXTURE_GATE_FILE", (scratch_.path() / gate).string());
    return env;
  }
  // How many processes logged their start to `log`.
  std::size_t starts(const std::string& log) {
    std::ifstream text(scratch_.path() / log);
    std::size_t lines = 0;
    for (std::string line; std::getline(text, line);) lines += line.empty() ? 0 : 1;
    return lines;
  }
  // Waits until a server logged its start to `log`.
  bool started(const std::string& log) {
    for (int i = 0; i < 1200 && starts(log) == 0; ++i) std::this_thread::sleep_for(25ms);
    return starts(log) > 0;
  }
  void open_gate(const std::string& gate) { std::ofstream(scratch_.path() / gate) << "open"; }

  // Starts an open on the runtime; its outcome comes through the future.
  std::future<Result<std::vector<McpTool>>> open_later(const std::string& id, McpConnection connection) {
    auto outcome = std::make_shared<std::promise<Result<std::vector<McpTool>>>>();
    auto future = outcome->get_future();
    runtime_.spawn([this, outcome, id, connection]() -> runtime::Task<void> {
      auto opening = open_mcp_session_tools(*registry_, id, "Fixture " + id, connection);
      outcome->set_value(co_await std::move(opening));
    });
    return future;
  }

  quorvex::testing::TempDir scratch_;
  std::unique_ptr<Registry> registry_;
};

TEST_F(McpRegistryTest, ALiveSessionIsReusedUntilMarkedForReconnection) {
  const auto server = fixture("basic", {pid_env("pid")});
  auto first = open(" calc ", server);
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_EQ(first->size(), 4u);
  const pid_t first_pid = pid_of("pid");
  ASSERT_TRUE(runs("pid"));
  fs::rename(scratch_.path() / "pid", scratch_.path() / "first-pid");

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
  EXPECT_FALSE(runs("first-pid"));  // the old session was closed before the new one started
  EXPECT_TRUE(runs("pid"));
  EXPECT_NE(pid_of("pid"), first_pid);
  EXPECT_NE(handle("calc"), nullptr);
}

TEST_F(McpRegistryTest, AHandshakeThatFailsEndsTheOpenAtOnceWithOneStart) {
  // Each server is started once and asked once: no second handshake follows a refusal, a version
  // this client does not speak or a time-out. The opens that end on an answer wait for nothing
  // (their time-out is long).
  const struct {
    const char* mode;
    std::chrono::milliseconds open_timeout;
    bool answers;
    const char* error;
  } cases[] = {
      {"refuses-version", 60s, true,
       "MCP connect failed: initialize: MCP error -32602: Unsupported protocol version (the server wants protocol "
       "version `2024-10-07`)"},
      {"legacy-only", 60s, true, "MCP connect failed: initialize: MCP error -32602: Unsupported protocol version"},
      {"odd-version", 60s, true,
       "MCP connect failed: initialize: MCP server speaks protocol version `2023-01-01`, which is not offered"},
      {"silent", 300ms, false, "MCP connect failed: initialize: MCP request timed out after 300 milliseconds"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.mode);
    registry_ = std::make_unique<Registry>(services(each.open_timeout));
    const std::string started_log = std::string(each.mode) + "-starts";
    const std::string asked_log = std::string(each.mode) + "-requests";
    auto env = logged_env(started_log);
    env.emplace_back("MCP_FIXTURE_REQUEST_LOG", (scratch_.path() / asked_log).string());
    auto tools = open(each.mode, fixture(each.mode, env));
    ASSERT_FALSE(tools.ok());
    EXPECT_EQ(tools.error(), each.error);
    EXPECT_TRUE(entry(each.mode).failed);
    // A server that answered was started once and read the one request; a silent one may have been
    // ended before its program got as far as noting its start.
    const std::string asked = quorvex::testing::read_text(scratch_.path() / asked_log);
    if (each.answers) {
      EXPECT_EQ(starts(started_log), 1u);
      EXPECT_EQ(asked, "initialize\n");
    } else {
      EXPECT_LE(starts(started_log), 1u);
      EXPECT_TRUE(asked.empty() || asked == "initialize\n") << asked;
    }
  }
}

TEST_F(McpRegistryTest, AFailedEntryRemembersWhyAndTheNextOpenRetries) {
  registry_ = std::make_unique<Registry>(services(300ms));
  auto failed = open("flaky", fixture("silent", logged_env("starts")));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "MCP connect failed: initialize: MCP request timed out after 300 milliseconds");
  EXPECT_LE(starts("starts"), 1u);  // ended, perhaps before it got as far as noting its start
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
  EXPECT_FALSE(runs("pid"));
}

TEST_F(McpRegistryTest, AServerThatDoesNotAnswerHoldsBackNoOtherServer) {
  registry_ = std::make_unique<Registry>(services(60s));
  auto hung = open_later("hung", fixture("basic", logged_env("hung-starts", "gate")));
  ASSERT_TRUE(started("hung-starts"));  // its handshake waits at the gate

  // Another server opens, is found and called while the first one's connection waits.
  auto other = open("other", fixture("basic"));
  ASSERT_TRUE(other.ok()) << other.error();
  McpSessionHandle session = handle("other");
  ASSERT_NE(session, nullptr);
  auto echoed = call(session, "echo", Json{{"text", "beside the waiting connect"}});
  ASSERT_TRUE(echoed.ok()) << echoed.error();
  EXPECT_EQ(*echoed, "beside the waiting connect");
  EXPECT_EQ(handle("hung"), nullptr);
  ASSERT_EQ(hung.wait_for(0s), std::future_status::timeout);

  open_gate("gate");
  ASSERT_EQ(hung.wait_for(30s), std::future_status::ready);
  auto tools = hung.get();
  ASSERT_TRUE(tools.ok()) << tools.error();
  EXPECT_TRUE(entry("hung").live());
}

TEST_F(McpRegistryTest, TwoOpensOfOneServerShareOneConnection) {
  const McpConnection server = fixture("basic", logged_env("starts", "gate"));
  auto first = open_later("shared", server);
  ASSERT_TRUE(started("starts"));
  auto second = open_later("shared", server);
  ASSERT_EQ(second.wait_for(200ms), std::future_status::timeout);  // it waits for the first one's connection
  open_gate("gate");
  ASSERT_EQ(first.wait_for(30s), std::future_status::ready);
  ASSERT_EQ(second.wait_for(30s), std::future_status::ready);
  auto a = first.get();
  auto b = second.get();
  ASSERT_TRUE(a.ok()) << a.error();
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_EQ(a->size(), 4u);
  EXPECT_EQ(b->size(), 4u);
  EXPECT_EQ(starts("starts"), 1u);
}

TEST_F(McpRegistryTest, ADisconnectDuringAnOpenEndsTheSessionItOpens) {
  auto env = logged_env("starts", "gate");
  env.push_back(pid_env("pid"));
  auto opening = open_later("brief", fixture("basic", env));
  ASSERT_TRUE(started("starts"));
  std::promise<void> disconnected;
  auto disconnect_done = disconnected.get_future();
  runtime_.spawn([this, &disconnected]() -> runtime::Task<void> {
    auto closing = disconnect_mcp_session(*registry_, "brief");
    co_await std::move(closing);
    disconnected.set_value();
  });
  ASSERT_EQ(disconnect_done.wait_for(200ms), std::future_status::timeout);  // it waits for the open
  open_gate("gate");
  ASSERT_EQ(opening.wait_for(30s), std::future_status::ready);
  ASSERT_EQ(disconnect_done.wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(opening.get().ok());
  EXPECT_EQ(handle("brief"), nullptr);
  EXPECT_FALSE(entry("brief").session);
  EXPECT_FALSE(runs("pid"));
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
  ASSERT_TRUE(runs("pid"));
  disconnect("  gone ");
  EXPECT_FALSE(runs("pid"));
  EXPECT_EQ(handle("gone"), nullptr);
  EXPECT_FALSE(entry("gone").session);
  disconnect("");         // a blank id does nothing
  disconnect("unknown");  // nor does one without an entry
}

TEST_F(McpRegistryTest, AtExitEverySessionsProcessEnds) {
  ASSERT_TRUE(open("a", fixture("basic", {pid_env("a")})).ok());
  ASSERT_TRUE(open("b", fixture("basic", {pid_env("b")})).ok());
  registry_->close_all_now();
  EXPECT_FALSE(runs("a"));
  EXPECT_FALSE(runs("b"));
}

}  // namespace
}  // namespace quorvex::mcp
