#include "agent/core/result_outcome.h"

#include "agent/core/arguments/tool_input.h"
#include "records/loose_readers.h"

namespace quorvex::tools {

const records::RecordDescription<ResultOutcome>& describe(records::Tag<ResultOutcome>) {
  using R = ResultOutcome;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("ResultOutcome")
          .field("code", &R::code, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("error", &R::error, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("content", &R::content, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("receiptText", &R::receipt_text, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("receipt_text", &R::snake_receipt_text, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("lastCommand", &R::last_command, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("displayResult", &R::display_result, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("executedCount", &R::executed_count, Presence::kDefaulted, records::read_count_or_zero)
          .field("architectureSettled", &R::architecture_settled, Presence::kDefaulted, read_flag_or_false);
  return description;
}

ResultOutcome result_outcome(const ToolResult& result) {
  if (result.answer) {
    const ResultOutcome* kept = result.answer_as<ResultOutcome>();
    return kept ? *kept : ResultOutcome{};
  }
  return read_result_outcome(result.body);
}

ResultOutcome read_result_outcome(const Json& members) { return records::read_loose_record<ResultOutcome>(members); }

}  // namespace quorvex::tools
