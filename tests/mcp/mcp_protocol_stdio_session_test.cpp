// MCP sessions with servers run as child processes: the reference servers from npm over their
// standard streams, and the scripted fixture server for what they do not show on demand (pages of
// tools, a server that dies mid-call or never answers, a server's own requests).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "mcp/mcp_protocol.h"
#include "mcp_session_fixture.h"
#include "testing/ended_process.h"
#include "testing/temp_dir.h"

namespace quorvex::mcp {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class McpStdioSession : public testing::McpSessionTest {
 protected:
  static bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  static std::vector<std::string> names(const std::vector<McpTool>& tools) {
    std::vector<std::string> listed;
    for (const McpTool& tool : tools) listed.push_back(tool.name);
    return listed;
  }
};

TEST_F(McpStdioSession, ServerEverythingConnectsListsAndCallsTools) {
  auto session = connect(everything_stdio());
  ASSERT_TRUE(session.ok()) << session.error();
  EXPECT_EQ((*session)->hello().protocol_version, "2025-11-25");
  EXPECT_EQ((*session)->hello().server_info.value("name", ""), "mcp-servers/everything");

  auto tools = list(*session);
  ASSERT_TRUE(tools.ok()) << tools.error();
  const auto listed = names(*tools);
  for (const char* expected : {"echo", "get-structured-content", "get-tiny-image", "get-sum"}) {
    EXPECT_NE(std::find(listed.begin(), listed.end(), expected), listed.end()) << expected;
  }
  const auto echo = std::find_if(tools->begin(), tools->end(), [](const McpTool& t) { return t.name == "echo"; });
  EXPECT_FALSE(echo->description.empty());
  EXPECT_TRUE(echo->input_schema.is_object());

  auto echoed = call(*session, "echo", Json{{"message", "hello there"}});
  ASSERT_TRUE(echoed.ok()) << echoed.error();
  EXPECT_EQ(*echoed, "Echo: hello there");

  auto weather = call(*session, "get-structured-content", Json{{"location", "Chicago"}});
  ASSERT_TRUE(weather.ok()) << weather.error();
  // The server's text is the structured content as JSON: it comes once.
  EXPECT_EQ(*weather, R"({"temperature":36,"conditions":"Light rain / drizzle","humidity":82})");

  // An image is named, not spelled out in base64.
  auto image = call(*session, "get-tiny-image", std::nullopt);
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_EQ(*image,
            "Here's the image you requested:\n[image: image/png, 4033 bytes, not shown]\nThe image above is the MCP "
            "logo.");

  // The tool's own error output (invalid arguments, an unknown tool) comes back as the error.
  auto invalid = call(*session, "get-sum", Json{{"a", "not a number"}});
  ASSERT_FALSE(invalid.ok());
  EXPECT_FALSE(invalid.error().empty());
  auto unknown = call(*session, "no-such-tool", Json::object());
  ASSERT_FALSE(unknown.ok());
  EXPECT_TRUE(contains(unknown.error(), "no-such-tool")) << unknown.error();
  EXPECT_FALSE((*session)->closed());
  close(*session);
  EXPECT_TRUE((*session)->closed());
}

TEST_F(McpStdioSession, ServerFilesystemStaysInItsFolder) {
  quorvex::testing::TempDir allowed;
  const fs::path folder = fs::canonical(allowed.path());
  auto session = connect(node_server({servers_.filesystem.string(), folder.string()}));
  ASSERT_TRUE(session.ok()) << session.error();
  auto tools = list(*session);
  ASSERT_TRUE(tools.ok()) << tools.error();
  const auto listed = names(*tools);
  for (const char* expected : {"read_text_file", "write_file", "list_directory"}) {
    EXPECT_NE(std::find(listed.begin(), listed.end(), expected), listed.end()) << expected;
  }

  const std::string note = (folder / "note.txt").string();
  auto written = call(*session, "write_file", Json{{"path", note}, {"content", "kept inside"}});
  ASSERT_TRUE(written.ok()) << written.error();
  auto read = call(*session, "read_text_file", Json{{"path", note}});
  ASSERT_TRUE(read.ok()) << read.error();
  // The text content alone: the structured content the server sends beside it holds the same text.
  EXPECT_EQ(*read, "kept inside");

  auto outside = call(*session, "read_text_file", Json{{"path", "/etc/hostname"}});
  ASSERT_FALSE(outside.ok());
  EXPECT_TRUE(contains(outside.error(), "Access denied")) << outside.error();
  close(*session);
}

// A message over the bound is refused and ends the session, also when the server writes it as one
// line in one write (its end may then arrive in the same read as the bytes that cross the bound); one
// just under the bound comes whole.
TEST_F(McpStdioSession, AMessageOverTheBoundIsRefusedHoweverItArrives) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  quorvex::testing::TempDir allowed;
  const fs::path folder = fs::canonical(allowed.path());
  const fs::path large = folder / "large.txt";
  std::ofstream(large) << std::string(40 * kMiB, 'y');
  const struct {
    const char* what;
    McpConnection server;
    std::string tool;
    Json arguments;
    std::size_t delivered;  // 0: refused
  } cases[] = {
      {"a 40 MiB line in one write", fixture("basic"), "big", Json{{"bytes", 40 * kMiB}}, 0},
      {"server-filesystem reading 40 MiB", node_server({servers_.filesystem.string(), folder.string()}),
       "read_text_file", Json{{"path", large.string()}}, 0},
      {"a 31 MiB line", fixture("basic"), "big", Json{{"bytes", 31 * kMiB}}, 31 * kMiB},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    auto session = connect(each.server);
    ASSERT_TRUE(session.ok()) << session.error();
    auto called = call(*session, each.tool, each.arguments, 60s);
    if (each.delivered == 0) {
      ASSERT_FALSE(called.ok()) << "a reply of " << called->size() << " bytes was handed on";
      EXPECT_EQ(called.error(), "tools/call: MCP server sent a message larger than 32 MiB");
      EXPECT_TRUE((*session)->closed());
    } else {
      ASSERT_TRUE(called.ok()) << called.error();
      EXPECT_EQ(called->size(), each.delivered);
      EXPECT_FALSE((*session)->closed());
    }
    close(*session);
  }
}

TEST_F(McpStdioSession, ToolsAreListedAcrossEveryPage) {
  auto session = connect(fixture("basic"));
  ASSERT_TRUE(session.ok()) << session.error();
  auto tools = list(*session);
  ASSERT_TRUE(tools.ok()) << tools.error();
  EXPECT_EQ(names(*tools), (std::vector<std::string>{"echo", "env", "hang", "ping-back"}));
  EXPECT_EQ((*tools)[3].description, "");

  auto endless = connect(fixture("repeat-cursor"));
  ASSERT_TRUE(endless.ok()) << endless.error();
  auto repeated = list(*endless);
  ASSERT_FALSE(repeated.ok());
  EXPECT_EQ(repeated.error(), "tools/list: the server repeated a page cursor");

  auto broken = connect(fixture("list-fails"));
  ASSERT_TRUE(broken.ok()) << broken.error();
  auto failed = list(*broken);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "tools/list: MCP error -32603: listing broke");
}

TEST_F(McpStdioSession, TheServersOwnRequestsAreAnswered) {
  auto session = connect(fixture("basic"));
  ASSERT_TRUE(session.ok()) << session.error();
  auto pinged = call(*session, "ping-back", Json::object());
  ASSERT_TRUE(pinged.ok()) << pinged.error();
  EXPECT_EQ(*pinged, "pong seen");
}

TEST_F(McpStdioSession, AServerThatDiesMidCallFailsTheCallAndLeavesNoProcess) {
  quorvex::testing::TempDir scratch;
  const fs::path pid_file = scratch.path() / "pid";
  auto session = connect(fixture("dies-on-call", {{"MCP_FIXTURE_PID_FILE", pid_file.string()}}));
  ASSERT_TRUE(session.ok()) << session.error();
  auto died = call(*session, "echo", Json{{"text", "x"}});
  ASSERT_FALSE(died.ok());
  const std::string ended =
      "tools/call: MCP server process exited with code 3; its error output is not passed on, as it may hold the "
      "server's secrets: run the server's command in a terminal to see why";
  EXPECT_EQ(died.error(), ended);
  EXPECT_TRUE((*session)->closed());
  auto after = call(*session, "echo", Json{{"text", "x"}});
  EXPECT_EQ(after.error(), ended);
  close(*session);
  EXPECT_TRUE(quorvex::testing::recorded_process_ended(pid_file));
}

TEST_F(McpStdioSession, ACallTimesOutAndTheSessionStaysUsable) {
  auto session = connect(fixture("basic"));
  ASSERT_TRUE(session.ok()) << session.error();
  auto hung = call(*session, "hang", Json::object(), 300ms);
  ASSERT_FALSE(hung.ok());
  EXPECT_EQ(hung.error(), "MCP request timed out after 300 milliseconds");
  auto echoed = call(*session, "echo", Json{{"text", "still here"}});
  ASSERT_TRUE(echoed.ok()) << echoed.error();
  EXPECT_EQ(*echoed, "still here");

  runtime::CancellationToken stop;
  auto cancelled = run<Result<std::string>>([&]() -> runtime::Task<Result<std::string>> {
    std::string tool = "hang";
    auto waiting = call_mcp_tool(*session, std::move(tool), Json::object(), std::nullopt, stop);
    stop.cancel();
    co_return co_await std::move(waiting);
  });
  ASSERT_FALSE(cancelled.ok());
  EXPECT_EQ(cancelled.error(), "tools/call: the request was cancelled");
  EXPECT_EQ(request_timed_out_text(45s), "MCP request timed out after 45 seconds");
}

TEST_F(McpStdioSession, AServerThatNeverAnswersTimesOutTheHandshake) {
  quorvex::testing::TempDir scratch;
  const fs::path pid_file = scratch.path() / "pid";
  const McpConnection silent = fixture("silent", {{"MCP_FIXTURE_PID_FILE", pid_file.string()}});
  const McpClientServices quick = services(400ms);
  auto session = run<Result<McpSessionHandle>>([&]() -> runtime::Task<Result<McpSessionHandle>> {
    auto connecting = connect_mcp_session(current_version_offer(), silent, quick);
    co_return co_await std::move(connecting);
  });
  ASSERT_FALSE(session.ok());
  EXPECT_EQ(session.error(), "initialize: MCP request timed out after 400 milliseconds");
  EXPECT_TRUE(quorvex::testing::recorded_process_ended(pid_file));  // the connect ended the process it started
}

TEST_F(McpStdioSession, TheHandshakeTakesOnlyAVersionTheClientSpeaksInEitherMode) {
  const std::string refused = "initialize: MCP server speaks protocol version `2023-01-01`, which is not offered";
  auto odd = connect(fixture("odd-version"));
  ASSERT_FALSE(odd.ok());
  EXPECT_EQ(odd.error(), refused);
  auto legacy = connect(fixture("odd-version"), legacy_version_offer());
  ASSERT_FALSE(legacy.ok());
  EXPECT_EQ(legacy.error(), refused);

  auto asked_old = connect(fixture("legacy-only"));
  ASSERT_FALSE(asked_old.ok());
  EXPECT_EQ(asked_old.error(), "initialize: MCP error -32602: Unsupported protocol version");
  auto old = connect(fixture("legacy-only"), legacy_version_offer());
  ASSERT_TRUE(old.ok()) << old.error();
  EXPECT_EQ((*old)->hello().protocol_version, "2024-11-05");
}

TEST(McpProtocolVersions, OnlyTheVersionsOfTheOlderLifecycleAreOffered) {
  const McpVersionOffer offer = current_version_offer();
  EXPECT_EQ(offer.versions, (std::vector<std::string>{"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"}));
  EXPECT_EQ(offer.preferred, "2025-11-25");
  EXPECT_FALSE(speaks_protocol_version("2026-07-28"));
  EXPECT_TRUE(speaks_protocol_version("2024-11-05"));
}

TEST_F(McpStdioSession, AMissingProgramIsWorded) {
  McpStdioConnection missing;
  missing.program = "quorvex-no-such-mcp-server";
  auto session = connect(missing);
  ASSERT_FALSE(session.ok());
  EXPECT_EQ(session.error(), "Could not start MCP server `quorvex-no-such-mcp-server`: No such file or directory");
}

}  // namespace
}  // namespace quorvex::mcp
