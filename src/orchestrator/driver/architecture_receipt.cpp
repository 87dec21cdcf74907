#include "orchestrator/driver/architecture_receipt.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "support/text.h"

namespace quorvex::orchestrator {
namespace {

constexpr std::string_view kBuildKind = "automatic_build_check";
constexpr std::string_view kRenderKind = "automatic_render_check";
constexpr std::string_view kFixDemand = "MAKE SURE YOU ADDRESS THIS FAILURE IN THIS TURN. DO NOT ALLOW CRUFT TO COMPOUND.";
constexpr std::size_t kMaxListedExceptions = 8;

const std::string* string_member(const Json& object, std::string_view key) {
  const Json* value = find_member(object, key);
  if (value == nullptr || !value->is_string()) return nullptr;
  return &value->get_ref<const std::string&>();
}

// The member's text trimmed; "" when missing or not a string.
std::string text_member(const Json& object, std::string_view key) {
  const std::string* text = string_member(object, key);
  return text == nullptr ? std::string() : trimmed(*text);
}

std::string_view raw_member(const Json& object, std::string_view key) {
  const std::string* text = string_member(object, key);
  return text == nullptr ? std::string_view() : std::string_view(*text);
}

std::optional<std::string_view> check_label(const Json& receipt) {
  const std::string_view kind = raw_member(receipt, "kind");
  if (kind == kBuildKind) return "BUILD";
  if (kind == kRenderKind) return "RENDER";
  return std::nullopt;
}

bool takes_part(const Json& receipt) {
  if (!receipt.is_object() || !check_label(receipt)) return false;
  const std::string_view status = raw_member(receipt, "status");
  return status == "passed" || status == "failed";
}

bool is_failed(const Json& receipt) { return raw_member(receipt, "status") == "failed"; }

void add_line(std::string& out, std::string_view line) {
  out += line;
  out += '\n';
}

void add_labelled_line(std::string& out, std::string_view label, const std::string& text) {
  if (text.empty()) return;
  out += label;
  add_line(out, text);
}

void add_failure_paragraphs(std::string& out, const std::string& explanation) {
  if (!explanation.empty()) {
    out += '\n';
    add_line(out, explanation);
  }
  out += '\n';
  add_line(out, kFixDemand);
}

// The purpose of a failed build: the first of the settled explanation (when not blank), the
// answer, then the detail that is a string at all.
std::string build_purpose(const Json& receipt) {
  std::string settlement = text_member(receipt, "purposeSettlement");
  if (!settlement.empty()) return settlement;
  if (string_member(receipt, "purposeAnswer") != nullptr) return text_member(receipt, "purposeAnswer");
  return text_member(receipt, "detail");
}

void add_build_lines(std::string& out, const Json& receipt, bool failed) {
  const std::string command =
      find_member(receipt, "label") != nullptr ? text_member(receipt, "label") : text_member(receipt, "command");
  add_labelled_line(out, "Command: ", command);
  add_labelled_line(out, "Ecosystem: ", text_member(receipt, "ecosystem"));
  if (!failed) return;
  const std::string classification = text_member(receipt, "resultClassification");
  if (classification != "unclassified_failure") add_labelled_line(out, "Classification: ", classification);
  add_failure_paragraphs(out, build_purpose(receipt));
}

void add_uncaught_exceptions(std::string& out, const Json& receipt) {
  const Json* exceptions = array_member(receipt, "uncaughtExceptions");
  if (exceptions == nullptr || exceptions->empty()) return;
  add_line(out, "Uncaught exceptions:");
  const std::size_t looked_at = std::min(exceptions->size(), kMaxListedExceptions);
  for (std::size_t i = 0; i < looked_at; ++i) {
    const Json& entry = (*exceptions)[i];
    const std::string text = text_member(entry, "text");
    if (text.empty()) continue;
    const std::string source = text_member(entry, "source");
    out += source.empty() ? "- " : "- [" + source + "] ";
    add_line(out, text);
  }
}

void add_render_lines(std::string& out, const Json& receipt, bool failed) {
  add_labelled_line(out, "URL: ", text_member(receipt, "url"));
  add_labelled_line(out, "Ecosystem: ", text_member(receipt, "ecosystem"));
  add_labelled_line(out, "Load phase: ", text_member(receipt, "loadPhase"));
  add_uncaught_exceptions(out, receipt);
  if (failed) add_failure_paragraphs(out, text_member(receipt, "detail"));
}

std::string receipt_block(const Json& receipt) {
  const std::string_view label = *check_label(receipt);
  const bool failed = is_failed(receipt);
  std::string out = "ARCHITECTURE AUTOMATIC ";
  out += label;
  out += " \u2014 just ran and marked: ";
  add_line(out, failed ? "Failure" : "Success");
  add_line(out, "Current architecture receipt. Not agent prose.");
  if (label == "BUILD") {
    add_build_lines(out, receipt, failed);
  } else {
    add_render_lines(out, receipt, failed);
  }
  return out;
}

}  // namespace

std::optional<std::string> render_architecture_receipt(std::span<const Json> receipts) {
  std::optional<std::string> out;
  for (const Json& receipt : receipts) {
    if (!takes_part(receipt)) continue;
    if (out) {
      *out += '\n';
    } else {
      out.emplace();
    }
    *out += receipt_block(receipt);
  }
  return out;
}

std::vector<std::string> failed_check_labels(std::span<const Json> receipts) {
  std::vector<std::string> labels;
  for (const Json& receipt : receipts) {
    if (!receipt.is_object() || !is_failed(receipt)) continue;
    const std::optional<std::string_view> label = check_label(receipt);
    if (!label) continue;
    if (std::find(labels.begin(), labels.end(), *label) == labels.end()) labels.emplace_back(*label);
  }
  return labels;
}

bool has_failed_automatic_check(std::span<const Json> receipts) { return !failed_check_labels(receipts).empty(); }

std::optional<std::string> render_close_challenge(std::span<const Json> receipts) {
  const std::vector<std::string> labels = failed_check_labels(receipts);
  if (labels.empty()) return std::nullopt;
  return "You marked the Outcome Intent as fully delivered (mark_outcome_as_fully_delivered). Architecture still "
         "reports the following failed automatic check(s): " +
         join_texts(labels, " / ") +
         ".\n\nIf this failed state is unexpected, provide a message to the coding agent to resolve it in this "
         "turn. Do not allow cruft to compound.\nIf this failed state is expected, you may call "
         "mark_outcome_as_fully_delivered again to close.";
}

}  // namespace quorvex::orchestrator
