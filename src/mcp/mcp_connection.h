#pragma once
// How to reach one configured MCP server: a program started as a child process (its command,
// arguments and environment) or an HTTP address. Built from the server's record and the secrets
// the user stored for that server; those secrets are values of the child's environment and are
// never written into a text.

#include <map>
#include <string>
#include <variant>

#include "http/http_client.h"
#include "records/stored/mcp_records.h"
#include "records/stored/mcp_stdio_process.h"
#include "support/result.h"

namespace quorvex::mcp {

// A server run as a child process: `program` (trimmed, looked up on the search path when it names no
// folder), its arguments and the variables set on top of the inherited environment.
using McpStdioConnection = records::stored::ChildProcessCommand;

// A server reached over HTTP (streamable HTTP, or the older HTTP+SSE transport as the legacy mode).
struct McpHttpConnection {
  std::string url;            // trimmed
  http::HttpHeaders headers;  // sent with every exchange
};

using McpConnection = std::variant<McpStdioConnection, McpHttpConnection>;

// A server's stored secrets: environment-variable name to value.
using McpServerSecrets = std::map<std::string, std::string>;

// mcp_server_connection: the connection of a configured server.
//
// The trimmed, lower-cased `transport` "http" or "sse" selects HTTP ("MCP server `<id>` has no URL."
// without a URL). Otherwise a child process is selected when the URL is blank or a command is given
// ("MCP server `<id>` has no stdio command." without a command): the record's `args`, and an
// environment of the record's `env` (names trimmed, blank names dropped, strings as they are, other
// values as JSON text) overlaid by `secrets`. A URL without a command selects HTTP.
//
// A record that did not come from this computer's own window (origin kRemoteGateway) never starts a
// program: "MCP server `<id>` came from a remote device; it cannot start a program on this computer."
Result<McpConnection> mcp_server_connection(const records::stored::McpServerPayload& server,
                                            const McpServerSecrets& secrets);

// True when the connection starts a program (it then needs the server's secrets).
bool starts_a_program(const records::stored::McpServerPayload& server);

}  // namespace quorvex::mcp
