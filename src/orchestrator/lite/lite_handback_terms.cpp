#include "orchestrator/lite/lite_handback_terms.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "records/record_json.h"
#include "support/files.h"
#include "support/text.h"

namespace quorvex::orchestrator::lite {
namespace {

constexpr std::string_view kNoFocus = "(none \u2014 they only tagged in. Recover from the conversation.)";
constexpr std::string_view kNoConversation = "(none \u2014 only the trigger)";
constexpr std::string_view kReceiptUnreadable = "(receipt unreadable)";
constexpr std::string_view kReceiptEmpty = "(receipt is empty)";
constexpr std::string_view kReceiptTruncated = "\n\n(receipt truncated)";
constexpr std::string_view kBlockedFallback = "Handback blocked.";

Json described_string(std::string_view description) {
  return Json{{"type", "string"}, {"description", std::string(description)}};
}

Json minted_string(std::string_view description) {
  return Json{{"type", "string"}, {"minLength", 1}, {"description", std::string(description)}};
}

std::filesystem::path receipt_file(std::string_view project_folder, std::string_view receipt_path) {
  return std::filesystem::path(std::string(project_folder)) / std::string(receipt_path);
}

// The first `limit` bytes of valid UTF-8 text, cut back to the start of the character the limit
// falls inside.
std::string_view utf8_prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The first of the texts that is not empty; empty when none is.
std::string first_nonempty(std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts)
    if (!text.empty()) return std::string(text);
  return {};
}

std::string receipt_fix_instruction(std::string_view receipt_path, std::string_view label, std::string_view text) {
  std::string instruction = "Open `";
  instruction += receipt_path;
  instruction += "` and add a section headed `";
  instruction += label;
  instruction += "` with this substance. Keep the rest of the receipt. Do not rewrite the whole file.\n\n";
  instruction += trim_white_space(text);
  return instruction;
}

}  // namespace

Json intent_mint_schema() {
  Json properties = {
      {"outcome_intent",
       minted_string("Destination \u2014 why this chat exists, as it stands now after whatever the conversation "
                     "changed. Not the next chunk.")},
      {"handback_trigger",
       minted_string("Stop condition. One sentence: we hand the thread back when this is true. Must be checkable "
                     "without asking the human.")},
      {"receipt_must_contain",
       minted_string("What the architecture-owned `_RoduzazedHandback` markdown receipt must cover for handback "
                     "to be legal. Concrete coverage, not tone.")}};
  return Json{{"type", "object"},
              {"additionalProperties", false},
              {"required", Json::array({"outcome_intent", "handback_trigger", "receipt_must_contain"})},
              {"properties", std::move(properties)}};
}

Json handback_audit_schema() {
  Json verdict = {{"type", "string"},
                  {"enum", Json::array({"hand_back", "hand_back_with_gaps", "keep_working", "hand_back_blocked"})}};
  Json properties = {
      {"verdict", std::move(verdict)},
      {"why", described_string("One breath. What you would tell the human.")},
      {"focus", described_string("Required for keep_working. The one next move. Empty otherwise.")},
      {"gaps", described_string("Required for hand_back_with_gaps. Goes on the receipt. Empty otherwise.")},
      {"wall", described_string("Required for hand_back_blocked. Goes on the receipt. Empty otherwise.")}};
  return Json{{"type", "object"},
              {"additionalProperties", false},
              {"required", Json::array({"verdict", "why", "focus", "gaps", "wall"})},
              {"properties", std::move(properties)}};
}

std::string intent_mint_prompt(std::string_view focus, std::string_view conversation) {
  std::string prompt = "They tagged Roduzazed with this (current focus, may be empty):\n";
  prompt += focus.empty() ? kNoFocus : focus;
  prompt += "\n\nConversation so far:\n";
  prompt += conversation.empty() ? kNoConversation : conversation;
  return prompt;
}

bool handback_receipt_exists(std::string_view project_folder, std::string_view receipt_path) {
  std::error_code error;
  const std::filesystem::path file = receipt_file(project_folder, receipt_path);
  const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
  if (error || !std::filesystem::is_regular_file(status)) return false;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  return !error && size > 0;
}

std::string read_handback_receipt(std::string_view project_folder, std::string_view receipt_path) {
  Result<std::string> read = read_text_file(receipt_file(project_folder, receipt_path));
  if (!read.ok()) return std::string(kReceiptUnreadable);
  const std::string_view text = trim_white_space(*read);
  if (text.empty()) return std::string(kReceiptEmpty);
  if (text.size() <= kReceiptTextLimit) return std::string(text);
  std::string cut(utf8_prefix(text, kReceiptTextLimit));
  cut += kReceiptTruncated;
  return cut;
}

std::string handback_audit_prompt(const LiteStanding& standing, std::string_view receipt_text,
                                  std::string_view on_disk_text) {
  std::string prompt = "\u2501\u2501\u2501 CLAIMED STOP \u2501\u2501\u2501\n\noutcome_intent:\n";
  prompt += trim_white_space(standing.outcome_intent);
  prompt += "\n\nhandback_trigger:\n";
  prompt += trim_white_space(standing.handback_trigger);
  prompt += "\n\nreceipt_must_contain:\n";
  prompt += trim_white_space(standing.receipt_must_contain);
  prompt += "\n\nreceipt path: ";
  prompt += trim_white_space(standing.receipt_path);
  prompt += "\n\n\u2501\u2501\u2501 RECEIPT \u2501\u2501\u2501\n\n";
  prompt += trim_white_space(receipt_text);
  prompt += "\n\n\u2501\u2501\u2501 MADE ON DISK \u2501\u2501\u2501\n\n";
  prompt += trim_white_space(on_disk_text);
  return prompt;
}

HandbackOutcome decide_handback_outcome(const records::HandbackAudit& audit, const LiteStanding& standing,
                                        std::string_view fallback_summary) {
  const std::string why = audit.why.empty() ? trimmed(fallback_summary) : audit.why;
  const std::string path = trimmed(standing.receipt_path);
  const LiteFinish done{"done", why, std::nullopt};
  switch (audit.verdict) {
    case records::HandbackVerdict::kHandBack:
      return done;
    case records::HandbackVerdict::kHandBackWithGaps: {
      const std::string gaps = first_nonempty({audit.gaps, audit.why, why});
      if (gaps.empty()) return done;
      return HandbackReceiptFix{receipt_fix_instruction(path, "Gaps", gaps), done};
    }
    case records::HandbackVerdict::kKeepWorking: {
      const std::string focus = first_nonempty({audit.focus, audit.why, why});
      if (focus.empty()) return done;
      return HandbackKeepWorking{focus};
    }
    case records::HandbackVerdict::kHandBackBlocked: {
      const std::string wall = first_nonempty({audit.wall, audit.why, why});
      const std::string summary = why.empty() ? wall : why;
      if (wall.empty()) return LiteFinish{"blocked", summary, std::string(kBlockedFallback)};
      return HandbackReceiptFix{receipt_fix_instruction(path, "Wall", wall), LiteFinish{"blocked", summary, wall}};
    }
  }
  return done;
}

Json lite_intent_json(const records::IntentMint& mint) { return records::to_json_value(mint); }

}  // namespace quorvex::orchestrator::lite
