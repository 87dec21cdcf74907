#pragma once
// The Model Context Protocol as this client speaks it: the protocol versions it offers, the
// JSON-RPC 2.0 messages it writes, and how it tells the messages a server sends apart.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace quorvex::mcp {

// The protocol versions this client speaks, newest first: the lifecycle of each is the one it
// follows (initialize, then notifications/initialized). A handshake takes only these, in either mode.
inline constexpr std::string_view kOfferedProtocolVersions[] = {"2025-11-25", "2025-06-18", "2025-03-26",
                                                                "2024-11-05"};
inline constexpr std::string_view kPreferredProtocolVersion = "2025-11-25";
// What a legacy handshake asks for: the oldest version, whose servers know no other.
inline constexpr std::string_view kLegacyProtocolVersion = "2024-11-05";

// True for a version of kOfferedProtocolVersions.
bool speaks_protocol_version(std::string_view version);

// The largest message taken from a server; a longer one ends the connection.
inline constexpr std::size_t kMaxMcpMessageBytes = std::size_t{32} << 20;

// The JSON-RPC texts this client sends.
std::string request_text(std::int64_t id, std::string_view method, const Json& params);
std::string notification_text(std::string_view method, const std::optional<Json>& params);
std::string result_reply_text(const Json& id, const Json& result);
std::string error_reply_text(const Json& id, int code, std::string_view message);

// A message from a server, sorted by kind.
struct IncomingMessage {
  enum class Kind { response, request, notification, invalid };
  Kind kind = Kind::invalid;
  std::optional<std::int64_t> response_id;  // response: the id of our request (none for an id we never use)
  Json id;                                  // request: the server's id, echoed in our reply
  std::string method;                       // request and notification
  Json result;                              // response: the result, or the error object
  bool is_error = false;                    // response: an error response
};
IncomingMessage classify_message(const Json& message);

// "MCP error <code>: <message>" of a JSON-RPC error object (the message alone when there is no code),
// the message followed by " (the server wants protocol version `<v>`)" (or "`<a>` or `<b>`") when
// the error's data lists the versions the server supports.
std::string describe_rpc_error(const Json& error);

// The JSON-RPC error code for a method this client does not serve.
inline constexpr int kMethodNotFound = -32601;

}  // namespace quorvex::mcp
