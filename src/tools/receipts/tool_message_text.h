#pragma once
// The text of the tool message that answers one tool call: the one place that decides what the model reads
// about a call, from the call's tool result: the redirect of a repeated call, a failure text, or the text of
// a successful result by its wire kind.
//
// The texts of the single kinds (file edits, inspections, terminal runs, questions, failure headings) are
// worded by the code that builds those results; the message text takes them through `ToolResultTexts`, which
// the composition binds to them once.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace quorvex::tools {

// The texts of the single kinds of result. Each takes the tool result object; a member left empty gives no
// text (and, for `counts_as_failed`, "not failed").
struct ToolResultTexts {
  using Text = std::function<std::string(const Json& result)>;
  using OptionalText = std::function<std::optional<std::string>(const Json& result)>;
  using SeatedText = std::function<std::optional<std::string>(const Json& result,
                                                              const std::vector<std::string>& seated_paths)>;

  std::function<bool(const Json& result)> counts_as_failed;  // whether the result counts as failed
  Text failure_text;            // the failure text of any kind ("Tool failed." and the error ...)
  Text terminal_text_or_error;  // a terminal result's receipt text, else a failure line from its error
  Text inspect_inline;          // an inspect result with its file bodies inline
  OptionalText inspect_seats;   // the seat summary of an inspect result
  OptionalText deposit_blocks;  // the file bodies a file-edit result deposits
  Text edit_notes;              // apply failures and checks of a file-edit result ("" when none)
  Text edit_kind_word;          // "create" when every completed change is a creation, else "edit"
  std::function<std::string(std::string_view bodies, std::string_view kind_word, std::string_view notes)>
      edit_result_header;              // "Created/Edited Successfully. ..." header, bodies and notes
  SeatedText file_edit_wire;           // the minted text of a file-edit result, worded with the seated paths
  SeatedText terminal_text;            // the text of a terminal run, worded with the seated paths
  OptionalText terminal_control_text;  // the text of a send or stop
  OptionalText ask_answers;            // the user's answers
};

// The message text of a tool result; empty when the result has no text of its own. `seated_paths` are the
// paths whose current versions the conversation already holds; with `inline_bodies` set, inspect and
// file-edit results carry their file bodies in the text itself.
std::string render_tool_message_text(const Json& result, const std::vector<std::string>& seated_paths,
                                     bool inline_bodies, const ToolResultTexts& texts);

}  // namespace quorvex::tools
