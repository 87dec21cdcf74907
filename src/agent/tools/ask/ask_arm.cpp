#include "agent/tools/ask/ask_arm.h"

#include <string>
#include <utility>
#include <vector>

#include "agent/core/round/window_request.h"
#include "records/record_json.h"
#include "support/text.h"
#include "agent/tools/ask/ask_user_options.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/tools/ask/ask_answers.h"
#include "agent/tools/ask/ask_input.h"
#include "agent/tools/ask/ask_user_results.h"

namespace quorvex::tools {

using tools::ToolCall;
using tools::ToolRoundOutput;

namespace {

constexpr std::string_view kCancelled = "cancelled";
constexpr std::string_view kAskFailed = "Ask failed.";
constexpr const char* kObservationKind = "user_ask_question";

void push_ask_failure(ToolRoundOutput& output, const ToolCall& call, std::string_view text) {
  tools::push_tool_error_receipt(output, call, tools::build_ask_result(call, Json::array(), std::nullopt, text),
                                 text);
}

// The prompt (no fallback to the id) and a "- label" line per option, of one question; "" for
// neither.
std::string proxy_block(const Json& question) {
  const Json* prompt = find_member(question, "prompt");
  const Json* text = prompt != nullptr ? prompt : find_member(question, "question");
  std::string block = text != nullptr && text->is_string() ? trimmed(text->get_ref<const std::string&>()) : "";
  static const Json kNoOptions = Json::array();
  const Json* options = find_member(question, "options");
  for (const std::string& label : tools::collect_option_labels(options != nullptr ? *options : kNoOptions)) {
    if (!block.empty()) block += "\n";
    block += "- " + label;
  }
  return block;
}

}  // namespace

void pose_question_to_proxy(const Json& questions, const Json& metadata, const ToolCall& call,
                            ToolRoundOutput& output) {
  std::string question_text;
  if (questions.is_array()) {
    for (const Json& question : questions) {
      const std::string block = proxy_block(question);
      if (block.empty()) continue;
      if (!question_text.empty()) question_text += "\n\n";
      question_text += block;
    }
  }
  if (question_text.empty()) question_text = "The coding agent asked a question.";
  std::string proxy_text = question_text;
  const Json* assistant = find_member(metadata, "assistantContent");
  if (assistant != nullptr && assistant->is_string()) {
    if (const std::string lead = trimmed(assistant->get_ref<const std::string&>()); !lead.empty()) {
      proxy_text = lead + "\n\n" + question_text;
    }
  }
  tools::AskAnswers read = tools::parse_ask_question(questions, Json::object());
  tools::ToolResult result = tools::build_ask_result(call, std::move(read.records), question_text, std::nullopt);
  Json observation{{"kind", kObservationKind},
                   {"summary", "Questions posed."},
                   {"posedToProxy", true},
                   {"questions", questions}};
  tools::push_tool_done_receipt(output, call, std::move(result), question_text, std::move(observation));
  output.seal_turn = true;
  output.architecture_owned_response = std::move(proxy_text);
}

runtime::Task<void> ask_user_question(tools::ToolRound& round, const ToolCall& call, ToolRoundOutput& output) {
  const Json questions = read_ask_input(call.arguments).questions;
  Json payload = records::to_json_value(round.request_metadata);
  if (round.questions == records::ApprovalAsker::kOrchestrator) {
    pose_question_to_proxy(questions, payload, call, output);
    co_return;
  }
  payload["questions"] = questions;
  payload["toolId"] = call.id;
  payload["toolName"] = call.name;
  auto reply = co_await tools::request_from_turn_window(round, kAskKind, std::move(payload));
  if (!reply) {
    push_ask_failure(output, call, kCancelled);
    co_return;
  }
  if (!reply->ok()) {
    push_ask_failure(output, call, reply->error());
    co_return;
  }
  const AskWindowReply answer = read_ask_window_reply(reply->value());
  if (!answer.ok) {
    push_ask_failure(output, call, answer.error ? std::string_view(*answer.error) : kAskFailed);
    co_return;
  }
  const Json& answers = answer.answers;
  tools::AskAnswers read = tools::parse_ask_question(questions, answers);
  const std::string answer_text = read.summary.empty() ? std::string(kNoAnswer) : read.summary;
  tools::ToolResult result = tools::build_ask_result(call, std::move(read.records), answer_text, std::nullopt);
  Json observation{{"kind", kObservationKind},
                   {"summary", read.summary.empty() ? "User dismissed the clarifying questions."
                                                    : "User answered clarifying questions."},
                   {"structuredAnswers", answers},
                   {"questions", questions}};
  tools::push_tool_done_receipt(output, call, std::move(result), answer_text, std::move(observation));
}

}  // namespace quorvex::tools
