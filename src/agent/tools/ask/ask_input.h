#pragma once
// The arguments the model gives the ask tool and what the window answers its questions with.
//
// The questions and the answers go on to the window and into the receipt as they were written, so
// both records keep them as JSON values beside what the tool reads of them; both are read loosely and
// never refused. The input's description is also the schema the model is offered: questions, each
// with an id, a prompt, two or more options and whether several may be chosen (`allow_multiple`,
// which only the window reads).

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
#include "support/json.h"

namespace quorvex::tools {

// One element of a question's `options` that is an object.
struct AskOption {
  std::optional<std::string> id;     // when a text
  std::optional<std::string> label;  // when present: its text, "" when it is no text
};
const records::RecordDescription<AskOption>& describe(records::Tag<AskOption>);

// One element of the `questions` that is an object.
struct AskQuestion {
  std::optional<std::string> id;        // when a text
  std::optional<std::string> prompt;    // when present: its text, "" when it is no text
  std::optional<std::string> question;  // when a text
  std::vector<AskOption> options;       // the object elements of a list
};
const records::RecordDescription<AskQuestion>& describe(records::Tag<AskQuestion>);

struct AskInput {
  Json questions = Json::array();  // any value; a list when absent
  std::vector<AskQuestion> asked;  // the object elements of `questions` when it is a list
};
const records::RecordDescription<AskInput>& describe(records::Tag<AskInput>);

// Arguments that are not an object give no questions (an empty list).
AskInput read_ask_input(const Json& arguments);

// The user's answer to one question: {type "option", optionIds} or {type "other", text}.
struct AskGivenAnswer {
  std::string type;                     // trimmed; "" when no text
  std::vector<std::string> option_ids;  // the non-blank texts of a list, trimmed
  std::string text;                     // trimmed; "" when no text
};
const records::RecordDescription<AskGivenAnswer>& describe(records::Tag<AskGivenAnswer>);

struct AskWindowReply {
  bool ok = false;                   // only the flag true counts
  std::optional<std::string> error;  // when a text
  Json answers = Json::object();     // any value; an empty object when absent
  std::map<std::string, AskGivenAnswer> given;  // the members of `answers` by question id
};
const records::RecordDescription<AskWindowReply>& describe(records::Tag<AskWindowReply>);

// A reply that is not an object is one that failed without a text.
AskWindowReply read_ask_window_reply(const Json& reply);

}  // namespace quorvex::tools
