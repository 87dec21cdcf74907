#pragma once
// The MCP servers the MCP client tests talk to: the npm packages @modelcontextprotocol/server-everything
// and @modelcontextprotocol/server-filesystem (installed by scripts/test into tests/mcp/servers with
// npm ci), the conformance suite of the same package family, and the small scripts of
// tests/mcp/fixtures.
//
//   auto servers = mcp_test_servers();
//   if (!servers) GTEST_SKIP() << kMcpServersMissing;
//   EverythingHttpServer http(*servers, "streamableHttp");   // http.url(): ".../mcp"
//   McpProcessMarker marker;                                 // one per test
//   Json record = marker.node_server(*servers, "everything", {servers->everything.string(), "stdio"});
//   EXPECT_EQ(marker.processes().size(), 1u);                // once a session started it

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/json.h"
#include "support/uuid.h"

namespace quorvex::testing {

inline constexpr const char* kMcpServersMissing =
    "node or the MCP test servers are not installed: run scripts/test (it runs npm ci in tests/mcp/servers)";

struct McpTestServers {
  std::filesystem::path node;         // the node program
  std::filesystem::path everything;   // server-everything's dist/index.js
  std::filesystem::path filesystem;   // server-filesystem's dist/index.js
  std::filesystem::path conformance;  // the conformance suite's dist/index.js
};

// The node program on PATH; none when node is not installed.
std::optional<std::filesystem::path> node_program();

// None when node is not on PATH or the packages are not installed.
std::optional<McpTestServers> mcp_test_servers();

// tests/mcp/fixtures/<name>
std::filesystem::path mcp_fixture(const std::string& name);

// server-everything over HTTP on 127.0.0.1 ("streamableHttp": url() ends in /mcp; "sse": in /sse),
// ready once the constructor returns (it throws when it does not come up); ended with the object.
// With a port, it listens there (a server started again where an ended one listened).
class EverythingHttpServer {
 public:
  EverythingHttpServer(const McpTestServers& servers, const std::string& transport, unsigned short port = 0);
  ~EverythingHttpServer();
  EverythingHttpServer(const EverythingHttpServer&) = delete;
  EverythingHttpServer& operator=(const EverythingHttpServer&) = delete;

  const std::string& url() const { return url_; }
  unsigned short port() const { return port_; }

 private:
  // Starts the server on `port`; false when it ended before it listened there.
  bool listen(const McpTestServers& servers, const std::string& transport, unsigned short port);
  // Ends the server's process group and reaps it.
  void end_server();

  pid_t pid_ = -1;
  unsigned short port_ = 0;
  std::string url_;
};

// The ids of the live processes (not zombies) whose environment holds `marker` (NAME=value).
std::vector<pid_t> processes_with_environment(const std::string& marker);

// The environment variable that marks the MCP server processes of one test.
inline constexpr const char* kMcpMarkerVariable = "QUORVEX_TEST_MCP_MARKER";

// A test's own mark on the MCP server processes it has started: the records made here carry
// QUORVEX_TEST_MCP_MARKER=<a fresh UUID> in their environment, so the test finds their processes.
struct McpProcessMarker {
  std::string value = new_uuid_v4();

  // The record of a server that starts node with `args` (the marker added to `env`), as the
  // window's settings hold it; its name is "Server <id>".
  Json node_server(const McpTestServers& servers, const std::string& id, std::vector<std::string> args,
                   Json env = Json::object()) const;
  // The live processes that carry the mark (the bubblewrap processes of a server's jail aside).
  std::vector<pid_t> processes() const;
};

}  // namespace quorvex::testing
