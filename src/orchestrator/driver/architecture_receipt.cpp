#include "orchestrator/driver/architecture_receipt.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <variant>

#include "records/record_json.h"
#include "records/stored/verification_receipts.h"
#include "support/text.h"

namespace quorvex::orchestrator {
namespace {

constexpr std::string_view kFixDemand = "MAKE SURE YOU ADDRESS THIS FAILURE IN THIS TURN. DO NOT ALLOW CRUFT TO COMPOUND.";
constexpr std::size_t kMaxListedExceptions = 8;

// The receipt a kept value is, when it is one of the two checks' records.
std::optional<records::VerificationReceipt> read_receipt(const Json& kept) {
  Result<records::VerificationReceipt> read = records::read_from_value<records::VerificationReceipt>(kept);
  if (!read.ok()) return std::nullopt;
  return std::move(read).value();
}

std::string_view check_label(const records::BuildCheckReceipt&) { return "BUILD"; }
std::string_view check_label(const records::RenderCheckReceipt&) { return "RENDER"; }
std::string_view check_label(const records::VerificationReceipt& receipt) {
  return std::visit([](const auto& check) { return check_label(check); }, receipt);
}

const std::string& status_of(const records::VerificationReceipt& receipt) {
  return std::visit([](const auto& check) -> const std::string& { return check.status; }, receipt);
}

bool takes_part(const records::VerificationReceipt& receipt) {
  const std::string& status = status_of(receipt);
  return status == "passed" || status == "failed";
}

bool is_failed(const records::VerificationReceipt& receipt) { return status_of(receipt) == "failed"; }

void add_line(std::string& out, std::string_view line) {
  out += line;
  out += '\n';
}

void add_labelled_line(std::string& out, std::string_view label, std::string_view text) {
  const std::string shown = trimmed(text);
  if (shown.empty()) return;
  out += label;
  add_line(out, shown);
}

void add_failure_paragraphs(std::string& out, std::string_view explanation) {
  if (const std::string shown = trimmed(explanation); !shown.empty()) {
    out += '\n';
    add_line(out, shown);
  }
  out += '\n';
  add_line(out, kFixDemand);
}

void add_check_lines(std::string& out, const records::BuildCheckReceipt& build, bool failed) {
  add_labelled_line(out, "Command: ", build.label);
  add_labelled_line(out, "Ecosystem: ", build.ecosystem);
  if (failed) add_failure_paragraphs(out, build.detail);
}

void add_uncaught_exceptions(std::string& out, const std::vector<records::ReceiptConsoleEntry>& exceptions) {
  if (exceptions.empty()) return;
  add_line(out, "Uncaught exceptions:");
  const std::size_t looked_at = std::min(exceptions.size(), kMaxListedExceptions);
  for (std::size_t i = 0; i < looked_at; ++i) {
    const std::string text = trimmed(exceptions[i].text);
    if (text.empty()) continue;
    const std::string source = trimmed(exceptions[i].source);
    out += source.empty() ? "- " : "- [" + source + "] ";
    add_line(out, text);
  }
}

void add_check_lines(std::string& out, const records::RenderCheckReceipt& render, bool failed) {
  add_labelled_line(out, "URL: ", render.url);
  add_labelled_line(out, "Ecosystem: ", render.ecosystem);
  add_labelled_line(out, "Load phase: ", render.load_phase);
  if (render.uncaught_exceptions) add_uncaught_exceptions(out, *render.uncaught_exceptions);
  if (failed) add_failure_paragraphs(out, render.detail);
}

std::string receipt_block(const records::VerificationReceipt& receipt) {
  const bool failed = is_failed(receipt);
  std::string out = "ARCHITECTURE AUTOMATIC ";
  out += check_label(receipt);
  out += " \u2014 just ran and marked: ";
  add_line(out, failed ? "Failure" : "Success");
  add_line(out, "Current architecture receipt. Not agent prose.");
  std::visit([&out, failed](const auto& check) { add_check_lines(out, check, failed); }, receipt);
  return out;
}

}  // namespace

std::optional<std::string> render_architecture_receipt(std::span<const Json> receipts) {
  std::optional<std::string> out;
  for (const Json& kept : receipts) {
    const std::optional<records::VerificationReceipt> receipt = read_receipt(kept);
    if (!receipt || !takes_part(*receipt)) continue;
    if (out) {
      *out += '\n';
    } else {
      out.emplace();
    }
    *out += receipt_block(*receipt);
  }
  return out;
}

std::vector<std::string> failed_check_labels(std::span<const Json> receipts) {
  std::vector<std::string> labels;
  for (const Json& kept : receipts) {
    const std::optional<records::VerificationReceipt> receipt = read_receipt(kept);
    if (!receipt || !is_failed(*receipt)) continue;
    const std::string_view label = check_label(*receipt);
    if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.emplace_back(label);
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
