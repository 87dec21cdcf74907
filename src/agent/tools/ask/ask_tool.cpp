#include "agent/tools/ask/ask_tool.h"

#include "agent/core/read_in_answer.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/tools/ask/ask_user_results.h"
#include "agent/core/fired_tool_call.h"
#include "agent/core/tool_wire_text.h"
#include "agent/tools/ask/ask_arm.h"
#include "agent/tools/ask/ask_input.h"
#include "agent/tools/ask/ask_answers.h"
#include "records/description.h"
#include "records/loose_readers.h"
#include "records/record_json.h"
#include "support/text.h"
#include "support/json.h"

namespace quorvex::tools {
namespace {

// A text trimmed, none when it is no text or blank.
records::ReadStatus read_non_blank_text_or_none(records::Deserializer& from, std::optional<std::string>& out) {
  RECORDS_TRY(records::read_text_when_text(from, out));
  if (out) {
    *out = trimmed(*out);
    if (out->empty()) out.reset();
  }
  return {};
}

// A list with an element, as it was given; none for anything else.
records::ReadStatus read_non_empty_list_or_none(records::Deserializer& from, std::optional<Json>& out) {
  Json value;
  RECORDS_TRY(from.any(value));
  out.reset();
  if (value.is_array() && !value.empty()) out = std::move(value);
  return {};
}

// One question as it is restated: its id and its prompt (else its `question`, read only) when not blank,
// and its options as given when it lists any.
struct RestatedQuestion {
  std::optional<std::string> id;
  std::optional<std::string> prompt;
  std::optional<std::string> question;
  std::optional<Json> options;
};

const records::RecordDescription<RestatedQuestion>& describe(records::Tag<RestatedQuestion>) {
  using R = RestatedQuestion;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("RestatedQuestion")
          .field("id", &R::id, Presence::kDefaulted, read_non_blank_text_or_none)
          .omit_when_absent()
          .field("prompt", &R::prompt, Presence::kDefaulted, read_non_blank_text_or_none)
          .omit_when_absent()
          .field("question", &R::question, Presence::kDefaulted, read_non_blank_text_or_none)
          .omit_when_absent()
          .field("options", &R::options, Presence::kDefaulted, read_non_empty_list_or_none)
          .omit_when_absent();
  return description;
}

// The object elements of a list; none when it is no list.
records::ReadStatus read_question_list_or_none(records::Deserializer& from,
                                               std::optional<std::vector<RestatedQuestion>>& out) {
  records::Scalar found;
  RECORDS_TRY(from.scalar(found));
  out.reset();
  if (found.kind != records::Scalar::Kind::kArray) {
    return found.kind == records::Scalar::Kind::kObject ? from.skip() : records::ReadStatus{};
  }
  std::vector<RestatedQuestion> questions;
  RECORDS_TRY(records::read_records_of_list(from, questions));
  out = std::move(questions);
  return {};
}

// The questions of a call's arguments, and those the call is restated with.
struct RestatedQuestions {
  std::optional<std::vector<RestatedQuestion>> questions;
};

const records::RecordDescription<RestatedQuestions>& describe(records::Tag<RestatedQuestions>) {
  using R = RestatedQuestions;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("RestatedQuestions")
          .field("questions", &R::questions, Presence::kDefaulted, read_question_list_or_none)
          .omit_when_absent();
  return description;
}

// The questions as they were asked: those of the call's arguments, else those its answer holds, each
// with its id, prompt (else question) and options; a question with neither id nor prompt is left out.
FiredToolCall ask_restated_call(const ToolResult& result, const std::string& name) {
  std::vector<RestatedQuestion> listed;
  if (auto asked = records::read_loose_record<RestatedQuestions>(emitted_object(result)).questions) {
    listed = std::move(*asked);
  } else {
    const AnswerRecord<AskResultBody> answered(result);
    for (const AskedQuestion& question : answered->questions) {
      RestatedQuestion restated;
      if (!trim_white_space(question.id).empty()) restated.id = trimmed(question.id);
      if (!trim_white_space(question.prompt).empty()) restated.prompt = trimmed(question.prompt);
      if (!trim_white_space(question.question).empty()) restated.question = trimmed(question.question);
      listed.push_back(std::move(restated));
    }
  }
  std::vector<RestatedQuestion> questions;
  for (RestatedQuestion& question : listed) {
    if (!question.prompt) question.prompt = std::move(question.question);
    question.question.reset();
    if (!question.id && !question.prompt) continue;
    questions.push_back(std::move(question));
  }
  const std::string fired = fired_canonical_name_or(name, "user_ask_question");
  if (questions.empty()) return {fired, std::string(), true};
  return {fired, mint_wire_arguments(records::to_json_value(RestatedQuestions{std::move(questions)})), false};
}

constexpr std::string_view kUserAskQuestionAliases[] = {"user.ask_question", "ask_question"};

// Offered when a person answers: offered unless the turn is restricted.
bool ask_offered_with_a_person(const ToolOfferSettings&, const ToolOfferFlags& f) { return !f.restricted; }

constexpr ToolDeclaration kAskTools[] = {
    {.name = "user_ask_question",
     .description =
         "Ask the user a structured multiple-choice question when you hit a real decision fork you cannot resolve from "
         "context or defaults. Use instead of listing options in chat. Each question needs at least 2 options; put "
         "your "
         "recommendation first with (Recommended). Do not use for things you can answer from the workspace.",
     .aliases = kUserAskQuestionAliases,
     .schema = &input_schema<AskInput>,
     .fills_input = &input_fills<AskInput>,
     .offered = &ask_offered_with_a_person},
};

// A question's receipt: the answer's note, nothing for one that failed.
std::vector<RoundSummaryItem> ask_receipt_lines(const ToolResult& result, bool failed) {
  if (failed) return {summary::NothingToReport{}};
  return note_receipt_lines(ask_summary_text(*AnswerRecord<AskResultBody>(result)));
}

// The answers of the questions it asked; a failed call's text is its failure's.
std::optional<std::string> ask_message_text(const ToolResult& result, const ToolMessageContext& context) {
  if (context.failed) return std::nullopt;
  return message_text_unless_blank(ask_answers_text(*AnswerRecord<AskResultBody>(result)));
}

}  // namespace

const ToolFamily& ask_tool_family() {
  static const ToolFamily family{.kind = ToolKind::Ask,
                                 .labels = {"ask", "Answered Question", "Ask failed", "Ask stopped", "Ask Question"},
                                 .tools = kAskTools,
                                 .arm = &one_call_arm<&ask_user_question>,
                                 .needs_folder = false,
                                 .leaves_workspace_unchanged = true,
                                 .batching = ToolBatching::kOneCall,
                                 .restated_call = &ask_restated_call,
                                 .receipt_lines = &ask_receipt_lines,
                                 .message_text = &ask_message_text,
                                 .failure_heading = "Ask failed.",
                                 .read_in_answer = &read_in_answer_of<AskResultBody>};
  return family;
}

}  // namespace quorvex::tools
