#include "agent/tools/ask/ask_tool.h"

#include "agent/core/arguments/tool_input.h"
#include "agent/tools/ask/ask_user_results.h"
#include "agent/core/fired_tool_call.h"
#include "agent/core/tool_wire_text.h"
#include "agent/tools/ask/ask_arm.h"
#include "agent/tools/ask/ask_input.h"
#include "records/member_readers.h"
#include "support/json.h"

namespace quorvex::tools {
namespace {

// The questions as they were asked: each with its id, prompt (else question) and options, blank ones
// left out; a question with neither id nor prompt is left out.
FiredToolCall ask_restated_call(const ToolResult& result, const std::string& name) {
  const Json emitted = emitted_object(result);
  const Json* listed = array_member(emitted, "questions");
  if (listed == nullptr) listed = result.member("questions");
  Json questions = Json::array();
  if (listed != nullptr && listed->is_array()) {
    for (const Json& question : *listed) {
      if (!question.is_object()) continue;
      Json asked = Json::object();
      if (auto id = records::non_blank_string_member(question, "id")) asked["id"] = *id;
      std::optional<std::string> prompt = records::non_blank_string_member(question, "prompt");
      if (!prompt) prompt = records::non_blank_string_member(question, "question");
      if (prompt) asked["prompt"] = *prompt;
      if (asked.empty()) continue;
      const Json* options = find_member(question, "options");
      if (options != nullptr && options->is_array() && !options->empty()) asked["options"] = *options;
      questions.push_back(std::move(asked));
    }
  }
  const std::string fired = fired_canonical_name_or(name, "user_ask_question");
  if (questions.empty()) return {fired, std::string(), true};
  return {fired, mint_wire_arguments(Json{{"questions", std::move(questions)}}), false};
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
     .offered = &ask_offered_with_a_person},
};

// A question's receipt: the answer's note, nothing for one that failed.
std::vector<RoundSummaryItem> ask_receipt_lines(const ToolResult& result, bool failed) {
  if (failed) return {summary::NothingToReport{}};
  return note_receipt_lines(ask_summary_text(result_record<AskResultBody>(result)));
}

// The answers of the questions it asked; a failed call's text is its failure's.
std::optional<std::string> ask_message_text(const ToolResult& result, const ToolMessageContext& context) {
  if (context.failed) return std::nullopt;
  return message_text_unless_blank(ask_answers_text(result_record<AskResultBody>(result)));
}

}  // namespace

const ToolFamily& ask_tool_family() {
  static const ToolFamily family{.kind = ToolKind::Ask,
                                 .labels = {"ask", "Answered Question", "Ask failed", "Ask stopped", "Ask Question"},
                                 .tools = kAskTools,
                                 .arm = &one_call_arm<&ask_user_question>,
                                 .needs_folder = false,
                                 .batching = ToolBatching::kOneCall,
                                 .restated_call = &ask_restated_call,
                                 .receipt_lines = &ask_receipt_lines,
                                 .message_text = &ask_message_text,
                                 .failure_heading = "Ask failed."};
  return family;
}

}  // namespace quorvex::tools
