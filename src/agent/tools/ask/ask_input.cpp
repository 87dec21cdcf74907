#include "agent/tools/ask/ask_input.h"

#include <utility>

#include "agent/core/arguments/tool_input.h"

namespace quorvex::tools {

const records::RecordDescription<AskInput>& describe(records::Tag<AskInput>) {
  static const auto description =
      records::RecordDescription<AskInput>("AskInput").defaulted("questions", &AskInput::questions, Json::array());
  return description;
}

AskInput read_ask_input(const Json& arguments) { return read_tool_input_or_empty<AskInput>(arguments); }

const records::RecordDescription<AskWindowReply>& describe(records::Tag<AskWindowReply>) {
  using R = AskWindowReply;
  using records::Presence;
  static const auto description = records::RecordDescription<R>("AskWindowReply")
                                      .field("ok", &R::ok, Presence::kDefaulted, read_flag_or_false)
                                      .field("error", &R::error, Presence::kDefaulted, read_text_or_none)
                                      .defaulted("answers", &R::answers, Json::object());
  return description;
}

AskWindowReply read_ask_window_reply(const Json& reply) { return read_tool_input_or_empty<AskWindowReply>(reply); }

}  // namespace quorvex::tools
