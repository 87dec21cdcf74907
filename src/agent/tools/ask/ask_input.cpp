#include "agent/tools/ask/ask_input.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/core/arguments/tool_input.h"
#include "agent/tools/shared/lists/text_list_field.h"
#include "records/json_schema.h"
#include "records/loose_readers.h"

namespace quorvex::tools {

const records::RecordDescription<AskOption>& describe(records::Tag<AskOption>) {
  using R = AskOption;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("AskOption")
          .field("id", &R::id, Presence::kDefaulted, records::read_text_when_text)
          .offered_required()
          .explained("Stable identifier for this option.")
          .field("label", &R::label, Presence::kDefaulted, records::read_text_or_empty_when_present)
          .offered_required()
          .explained("Display text for this option. Append (Recommended) when first and recommended.");
  return description;
}

const records::RecordDescription<AskQuestion>& describe(records::Tag<AskQuestion>) {
  using R = AskQuestion;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("AskQuestion")
          .field("id", &R::id, Presence::kDefaulted, records::read_text_when_text)
          .offered_required()
          .explained("Stable identifier for this question.")
          .field("prompt", &R::prompt, Presence::kDefaulted, records::read_text_or_empty_when_present)
          .offered_required()
          .explained("The question text. Do not list the options inside the prompt.")
          .field("question", &R::question, Presence::kDefaulted, records::read_text_when_text)
          .not_offered()
          .field("options", &R::options, Presence::kDefaulted, records::read_records_of_list<AskOption>)
          .offered_required()
          .explained("Selectable answers. If you recommend one, list it first and append (Recommended) to its label.")
          .items_between(2, std::nullopt)
          .offered_only<bool>("allow_multiple")
          .explained("When true, the user may select more than one option. Defaults to false.");
  return description;
}

const records::RecordDescription<AskInput>& describe(records::Tag<AskInput>) {
  static const auto description =
      records::RecordDescription<AskInput>("AskInput")
          .defaulted("questions", &AskInput::questions, Json::array())
          .offered_as<std::vector<AskQuestion>>()
          .offered_required()
          .explained(
              "One or more clarifying questions for the user. The user can always type a custom answer outside "
              "the listed options.")
          .items_between(1, std::nullopt);
  return description;
}

AskInput read_ask_input(const Json& arguments) {
  AskInput input = read_tool_input_or_empty<AskInput>(arguments);
  if (input.questions.is_array()) {
    for (const Json& question : input.questions) {
      if (question.is_object()) input.asked.push_back(records::read_loose_record<AskQuestion>(question));
    }
  }
  return input;
}

const records::RecordDescription<AskGivenAnswer>& describe(records::Tag<AskGivenAnswer>) {
  using R = AskGivenAnswer;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("AskGivenAnswer")
          .field("type", &R::type, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("optionIds", &R::option_ids, Presence::kDefaulted, read_trimmed_text_list)
          .field("text", &R::text, Presence::kDefaulted, read_trimmed_text_or_empty);
  return description;
}

const records::RecordDescription<AskWindowReply>& describe(records::Tag<AskWindowReply>) {
  using R = AskWindowReply;
  using records::Presence;
  static const auto description = records::RecordDescription<R>("AskWindowReply")
                                      .field("ok", &R::ok, Presence::kDefaulted, read_flag_or_false)
                                      .field("error", &R::error, Presence::kDefaulted, read_text_or_none)
                                      .defaulted("answers", &R::answers, Json::object());
  return description;
}

AskWindowReply read_ask_window_reply(const Json& reply) {
  AskWindowReply read = read_tool_input_or_empty<AskWindowReply>(reply);
  if (read.answers.is_object()) {
    for (const auto& [id, answer] : read.answers.items()) {
      read.given.emplace(id, records::read_loose_record<AskGivenAnswer>(answer));
    }
  }
  return read;
}

}  // namespace quorvex::tools
