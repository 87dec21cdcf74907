// Turns shaped as the chat turn loop stores them: a user message, a tool call
// with its result and observation, and the assistant's reply. Shared by the
// store tests and the store benchmarks so both work on realistic rows.
#pragma once

#include <cstdint>
#include <string>

#include "support/json.h"

namespace quorvex::testing {

std::string sample_turn_id(std::int64_t index);

// A finished turn with `tool_calls` tool call/result pairs (each result with an
// observation listing paths and file changes) and a final assistant message.
Json sample_tool_turn(std::int64_t index, int tool_calls = 2);

}  // namespace quorvex::testing
