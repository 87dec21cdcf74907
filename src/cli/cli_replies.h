#pragma once
// How the command line prints the running instance's answers: the receipt of
// a handed-over task and the reply of a oneshot turn.

#include <string>

#include "support/json.h"

namespace quorvex::cli {

// What goes to standard output and to standard error.
struct PrintedReply {
  std::string out;
  std::string err;
  bool failed = false;  // the oneshot turn failed (exit code 1)
};

// "  ✔ Roduzazed Lite is on it.", the folder, the chat (when the answer names
// its `threadId` or `thread_id`) and where to find the result.
std::string format_handle_receipt(const Json& reply, const std::string& folder);

// The turn's `assistantText` (or `assistant_text`) on standard output; without
// one, its `error` as an error block on standard error; without an error, a
// `status` other than "turn_complete" on standard error. Failed when `status`
// is "failed" or `error` is not blank.
PrintedReply read_oneshot_reply(const Json& reply);

}  // namespace quorvex::cli
