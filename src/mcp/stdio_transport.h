#pragma once
// An MCP server run as a child process and spoken to over its standard streams: one JSON-RPC
// message per line on its standard input and output; a line longer than kMaxMcpMessageBytes
// (32 MiB) is never handed on and ends the connection. The program runs from its argument vector
// (never through a shell) in a process group of its own, contained: everything it starts ends with
// it, also what leaves its group (setsid), when the server ends, is stopped or the application ends.
// Its files are not confined. Its environment is a small base taken from ours (the names of
// kMcpInheritedEnvironment, as the MCP SDK's stdio client passes on) plus the server's own variables.
// Its standard error is read and dropped (it may echo what the server was given, secrets among
// them). One I/O thread per server reads, writes and, when the connection ends, closes the server's
// input and ends it and everything it started (TERM, then KILL) before it reports `stopped`.

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mcp/mcp_transport.h"
#include "platform/process_jail.h"

namespace quorvex::mcp {

// The variables a server takes from the application's environment.
inline constexpr std::array<std::string_view, 6> kMcpInheritedEnvironment = {"HOME", "PATH",  "SHELL",
                                                                           "TERM", "USER", "LOGNAME"};

struct StdioLaunch {
  std::filesystem::path program;  // the program's path (already looked up)
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;  // set on top of the inherited base
  std::filesystem::path working_dir;                     // empty: the application's current folder
  std::shared_ptr<platform::JailProbe> jail;             // how the server is contained; null: by a keeper
};

std::unique_ptr<McpTransport> make_stdio_transport(StdioLaunch launch);

}  // namespace quorvex::mcp
