#include "cli/cli_replies.h"

#include <string_view>

#include "cli/cli_invocation.h"

namespace quorvex::cli {
namespace {

std::string member_or_alias(const Json& reply, std::string_view key, std::string_view alias) {
  std::string text = string_member(reply, key);
  return text.empty() ? string_member(reply, alias) : text;
}

}  // namespace

std::string format_handle_receipt(const Json& reply, const std::string& folder) {
  std::string text = "  \u2714 Roduzazed Lite is on it.\n";
  text += "  Folder  " + folder + "\n";
  const std::string thread = member_or_alias(reply, "threadId", "thread_id");
  if (!thread.empty()) text += "  Chat    " + thread + "\n";
  text += "\n  Come back in Quorvex when you want the result.\n\n";
  return text;
}

PrintedReply read_oneshot_reply(const Json& reply) {
  PrintedReply printed;
  const std::string text = member_or_alias(reply, "assistantText", "assistant_text");
  const std::string error = string_member(reply, "error");
  const std::string status = string_member(reply, "status");
  // A turn that failed after it said something prints what it said and then why it failed.
  if (!text.empty()) printed.out = text + "\n";
  if (!error.empty()) printed.err = cli_error_block(error);
  if (error.empty() && !status.empty() && status != "turn_complete") printed.err += "\n  " + status + "\n\n";
  printed.failed = status == "failed" || !error.empty();
  return printed;
}

}  // namespace quorvex::cli
