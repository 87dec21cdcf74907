#include "mcp/mcp_protocol.h"

#include <limits>
#include <string>
#include <vector>

#include "support/text.h"

namespace quorvex::mcp {

namespace {

// Compact text of a message this client built: its texts come from the caller and the server and are
// valid UTF-8 unless a server sent otherwise, which the replacing writer then mends.
std::string message_text(const Json& message) {
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// " (the server wants protocol version `2024-11-05`)" when an error's data lists the versions the
// server supports (`supported`, as a refusal of the protocol version names them), else nothing.
std::string wanted_versions_note(const Json& error) {
  const Json* data = find_member(error, "data");
  const Json* supported = data != nullptr ? find_member(*data, "supported") : nullptr;
  if (supported == nullptr) return "";
  std::vector<std::string> versions;
  if (supported->is_string()) versions.push_back(supported->get<std::string>());
  if (supported->is_array()) {
    for (const Json& each : *supported) {
      if (versions.size() == 8) break;  // a server's list is not copied out whole
      if (each.is_string() && !each.get_ref<const std::string&>().empty()) versions.push_back(each.get<std::string>());
    }
  }
  if (versions.empty() || versions.front().empty()) return "";
  std::string note = " (the server wants protocol version ";
  for (std::size_t i = 0; i < versions.size(); ++i) {
    if (i > 0) note += i + 1 == versions.size() ? " or " : ", ";
    note += "`" + to_valid_utf8(versions[i].substr(0, 64)) + "`";
  }
  return note + ")";
}

}  // namespace

bool speaks_protocol_version(std::string_view version) {
  for (std::string_view spoken : kOfferedProtocolVersions) {
    if (spoken == version) return true;
  }
  return false;
}

std::string request_text(std::int64_t id, std::string_view method, const Json& params) {
  return message_text(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
}

std::string notification_text(std::string_view method, const std::optional<Json>& params) {
  Json message{{"jsonrpc", "2.0"}, {"method", method}};
  if (params) message["params"] = *params;
  return message_text(message);
}

std::string result_reply_text(const Json& id, const Json& result) {
  return message_text(Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

std::string error_reply_text(const Json& id, int code, std::string_view message) {
  return message_text(Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

IncomingMessage classify_message(const Json& message) {
  IncomingMessage incoming;
  if (!message.is_object()) return incoming;
  const Json* method = find_member(message, "method");
  const Json* id = find_member(message, "id");
  if (method != nullptr) {
    if (!method->is_string()) return incoming;
    incoming.method = method->get<std::string>();
    if (id != nullptr && !id->is_null()) {
      incoming.kind = IncomingMessage::Kind::request;
      incoming.id = *id;
    } else {
      incoming.kind = IncomingMessage::Kind::notification;
    }
    return incoming;
  }
  const Json* result = find_member(message, "result");
  const Json* error = find_member(message, "error");
  if (id == nullptr || (result == nullptr && error == nullptr)) return incoming;
  incoming.kind = IncomingMessage::Kind::response;
  if (id->is_number_integer()) {
    incoming.response_id = id->get<std::int64_t>();
  } else if (id->is_number_unsigned() && id->get<std::uint64_t>() <= std::numeric_limits<std::int64_t>::max()) {
    incoming.response_id = static_cast<std::int64_t>(id->get<std::uint64_t>());
  }
  incoming.is_error = error != nullptr;
  incoming.result = error != nullptr ? *error : *result;
  return incoming;
}

std::string describe_rpc_error(const Json& error) {
  std::string message = string_member(error, "message");
  if (message.empty()) message = "the server reported an error without a message";
  message += wanted_versions_note(error);
  const Json* code = find_member(error, "code");
  if (code == nullptr || !code->is_number_integer()) return "MCP error: " + message;
  return "MCP error " + std::to_string(code->get<std::int64_t>()) + ": " + message;
}

}  // namespace quorvex::mcp
