#include "agent/tools/ask/ask_arm.h"

#include <string>
#include <utility>
#include <vector>

#include "agent/core/round/window_request.h"
#include "support/text.h"
#include "agent/tools/ask/ask_user_options.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/core/round/wait_cards.h"
#include "agent/tools/ask/ask_answers.h"
#include "agent/tools/ask/ask_input.h"
#include "agent/tools/ask/ask_user_results.h"
#include "records/loose_readers.h"
#include "records/record_json.h"

namespace quorvex::tools {

using tools::ToolCall;
using tools::ToolRoundOutput;

namespace {

constexpr std::string_view kCancelled = "cancelled";
constexpr std::string_view kAskFailed = "Ask failed.";
constexpr const char* kObservationKind = "user_ask_question";

void push_ask_failure(ToolRoundOutput& output, const ToolCall& call, std::string_view text) {
  tools::push_tool_error_receipt(output, call, tools::build_ask_result(call, {{}, {}, std::string(text)}), text);
}

// The prompt (no fallback to the id) and a "- label" line per option, of one question; "" for
// neither.
std::string proxy_block(const AskQuestion& question) {
  const std::optional<std::string>& text = question.prompt ? question.prompt : question.question;
  std::string block = text ? trimmed(*text) : "";
  for (const std::string& label : tools::collect_option_labels(question.options)) {
    if (!block.empty()) block += "\n";
    block += "- " + label;
  }
  return block;
}

// The members the ask adds to the turn's request metadata for the window.
struct AskWindowRequest {
  Json questions;
  std::string tool_id;
  std::string tool_name;
};

const records::RecordDescription<AskWindowRequest>& describe(records::Tag<AskWindowRequest>) {
  using R = AskWindowRequest;
  static const auto description = records::RecordDescription<R>("AskWindowRequest")
                                      .required("questions", &R::questions)
                                      .required("toolId", &R::tool_id)
                                      .required("toolName", &R::tool_name);
  return description;
}

}  // namespace

void pose_question_to_proxy(const AskInput& input, const std::optional<std::string>& assistant_content,
                            const ToolCall& call, ToolRoundOutput& output) {
  std::string question_text;
  for (const AskQuestion& question : input.asked) {
    const std::string block = proxy_block(question);
    if (block.empty()) continue;
    if (!question_text.empty()) question_text += "\n\n";
    question_text += block;
  }
  if (question_text.empty()) question_text = "The coding agent asked a question.";
  std::string proxy_text = question_text;
  if (assistant_content) {
    if (const std::string lead = trimmed(*assistant_content); !lead.empty()) proxy_text = lead + "\n\n" + question_text;
  }
  tools::AskAnswers read = tools::parse_ask_question(input.asked, {});
  tools::ToolResult result = tools::build_ask_result(call, {std::move(read.records), question_text, std::nullopt});
  Json observation{{"kind", kObservationKind},
                   {"summary", "Questions posed."},
                   {"posedToProxy", true},
                   {"questions", input.questions}};
  tools::push_tool_done_receipt(output, call, std::move(result), question_text, std::move(observation));
  output.seal_turn = true;
  output.architecture_owned_response = std::move(proxy_text);
}

runtime::Task<void> ask_user_question(tools::ToolRound& round, const ToolCall& call, ToolRoundOutput& output) {
  const AskInput input = read_ask_input(call.arguments);
  Json payload = records::to_json_value(round.request_metadata);
  if (round.questions == records::ApprovalAsker::kOrchestrator) {
    pose_question_to_proxy(input, round.request_metadata.assistant_content, call, output);
    co_return;
  }
  payload.update(records::to_json_value(AskWindowRequest{input.questions, call.id, call.name}));
  std::vector<tools::ToolReceipt> waiting;
  waiting.push_back(tools::build_tool_error_receipt(call, tools::kQuestionNotAnsweredAtQuit));
  auto reply = co_await tools::request_from_turn_window(round, kAskKind, std::move(payload), std::move(waiting));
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
  tools::AskAnswers read = tools::parse_ask_question(input.asked, answer.given);
  const std::string answer_text = read.summary.empty() ? std::string(kNoAnswer) : read.summary;
  tools::ToolResult result = tools::build_ask_result(call, {std::move(read.records), answer_text, std::nullopt});
  Json observation{{"kind", kObservationKind},
                   {"summary", read.summary.empty() ? "User dismissed the clarifying questions."
                                                    : "User answered clarifying questions."},
                   {"structuredAnswers", answer.answers},
                   {"questions", input.questions}};
  tools::push_tool_done_receipt(output, call, std::move(result), answer_text, std::move(observation));
}

}  // namespace quorvex::tools
