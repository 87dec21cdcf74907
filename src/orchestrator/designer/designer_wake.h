#pragma once
// One wake of the Designer: one streamed model call that looks at the brief (or its last challenge),
// the design system so far and the chat's conversation, and answers by calling one of its two tools:
// a design challenge for the Coder, or the sign-off. Recorded as a wake of the job, retried on
// passing provider failures (three attempts, 0.75 s apart) and stopped by the job's cancel token.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "llm/provider_chat_message.h"
#include "orchestrator/designer/designer_job.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::orchestrator::designer {

struct DesignerVerdict {
  std::string challenge;  // must_change of the challenge call
  std::string stance;     // proposed_stance of the challenge call
  std::string summary;    // summary of the sign-off call
  bool signed_off = false;

  bool operator==(const DesignerVerdict&) const = default;
};

// The wake's messages: the mandate; the design system (slot 1) and the transcript (slot 0) as
// cached system messages when they are not blank; then the user message.
std::vector<llm::ProviderChatMessage> build_designer_messages(bool first_wake, std::string_view brief,
                                                              std::string_view last_challenge,
                                                              std::string_view design_text,
                                                              std::string_view transcript);

// The verdict of the reply's tool calls, read in order: names are trimmed and compared exactly; a
// later call of a tool replaces what an earlier one set; the sign-off, once called, stays.
DesignerVerdict read_designer_verdict(std::span<const llm::ProviderToolCall> calls);

struct DesignerWakeTurn {
  bool first_wake = true;
  std::string design_text;
  std::string last_challenge;
};

// The verdict, or the provider's error text ("stopped" when the job was cancelled).
runtime::Task<Result<DesignerVerdict>> run_designer_wake(const DesignerJob& job, DesignerWakeTurn turn);

}  // namespace quorvex::orchestrator::designer
