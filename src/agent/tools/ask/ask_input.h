#pragma once
// The arguments the model gives the ask tool and what the window answers its questions with.
//
// The questions go on to the window and into the receipt as the model wrote them, so the input keeps
// them as a JSON value; both records are read loosely and never refused.

#include <optional>
#include <string>

#include "records/description.h"
#include "support/json.h"

namespace quorvex::tools {

struct AskInput {
  Json questions = Json::array();  // any value; a list when absent
};
const records::RecordDescription<AskInput>& describe(records::Tag<AskInput>);

// Arguments that are not an object give no questions (an empty list).
AskInput read_ask_input(const Json& arguments);

struct AskWindowReply {
  bool ok = false;                   // only the flag true counts
  std::optional<std::string> error;  // when a text
  Json answers = Json::object();     // any value; an empty object when absent
};
const records::RecordDescription<AskWindowReply>& describe(records::Tag<AskWindowReply>);

// A reply that is not an object is one that failed without a text.
AskWindowReply read_ask_window_reply(const Json& reply);

// The schema the model is offered: questions, each with an id, a prompt, two or more options and
// whether several may be chosen.
Json ask_schema();

}  // namespace quorvex::tools
