#pragma once
// An MCP server run as a child process and spoken to over its standard streams: one JSON-RPC
// message per line on its standard input and output. The program runs from its argument vector
// (never through a shell) in a process group of its own; its standard error is read and dropped
// (it may echo what the server was given, secrets among them). One I/O thread per server reads,
// writes and, when the connection ends, closes the server's input and ends its whole process
// group (TERM, then KILL) before it reports `stopped`.

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mcp/mcp_transport.h"

namespace quorvex::mcp {

struct StdioLaunch {
  std::filesystem::path program;  // the program's path (already looked up)
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;  // set on top of the inherited environment
  std::filesystem::path working_dir;                     // empty: the application's current folder
};

std::unique_ptr<McpTransport> make_stdio_transport(StdioLaunch launch);

}  // namespace quorvex::mcp
