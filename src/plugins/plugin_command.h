#pragma once
// Small helpers shared by the plugins for reading a call's arguments and
// answering it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/invoke_call.h"
#include "support/json.h"

namespace quorvex::plugins {

// The call's JSON arguments; an empty object for raw byte payloads.
const Json& call_args(const shell::InvokeCall& call);

// Answers the call with a JSON value; a value that cannot be written as JSON
// text (invalid UTF-8) rejects the call with the writer's message.
void resolve_json(shell::InvokeCall& call, const Json& value);
void resolve_json(shell::InvokeCall& call, const OrderedJson& value);

void reject(shell::InvokeCall& call, std::string_view message);

// "Command plugin:<plugin>|<command> not found"
void reject_unknown_command(shell::InvokeCall& call, std::string_view plugin, std::string_view command);

// A required string argument; nullopt (and the call rejected with
// "missing required key <key>" or "invalid type for key <key>") otherwise.
std::optional<std::string> required_string(shell::InvokeCall& call, std::string_view key);

// A required resource id: a non-negative integer; nullopt (and the call
// rejected) otherwise.
std::optional<std::uint64_t> required_rid(shell::InvokeCall& call);

}  // namespace quorvex::plugins
