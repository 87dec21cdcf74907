#include "agent/side_calls/render_check_receipt.h"

#include <utility>

#include "support/text.h"
#include "agent/side_calls/verification_output.h"
#include "agent/turn/prompt/turn_text_helpers.h"

namespace quorvex::gates {
namespace {

RenderCheckReceipt preview_fields(const tools::ProjectCheckCommand& preview, bool passed, std::string url) {
  RenderCheckReceipt receipt;
  receipt.status = passed ? "passed" : "failed";
  receipt.url = std::move(url);
  receipt.label = preview.label;
  receipt.ecosystem = preview.kind;
  receipt.cwd = preview.cwd;
  receipt.preview_command = preview.command;
  receipt.summary = std::string(passed ? kRenderCheckPassed : kRenderCheckFailed);
  return receipt;
}

}  // namespace

std::string render_console_detail(const std::vector<browser::ConsoleEntry>& entries) {
  std::vector<turn::BuildDiagnostic> diagnostics;
  diagnostics.reserve(entries.size());
  for (const browser::ConsoleEntry& entry : entries) {
    turn::BuildDiagnostic diagnostic;
    diagnostic.tag = entry.source;
    diagnostic.message = entry.text;
    diagnostic.file = entry.url;
    if (entry.line_number && *entry.line_number >= 0)
      diagnostic.line = static_cast<std::uint32_t>(*entry.line_number);
    diagnostics.push_back(std::move(diagnostic));
  }
  std::string detail;
  for (const std::string& line : turn::format_build_diagnostics(diagnostics, kRenderDetailEntries)) {
    if (!detail.empty()) detail += '\n';
    detail += line;
  }
  return detail;
}

RenderCheckReceipt render_check_receipt(const tools::ProjectCheckCommand& preview, const RenderVerdict& verdict) {
  RenderCheckReceipt receipt = preview_fields(preview, verdict.passed, verdict.url);
  receipt.title = verdict.title;
  receipt.uncaught_exceptions.emplace();
  for (const browser::ConsoleEntry& entry : verdict.console) {
    receipt.uncaught_exceptions->push_back(
        ReceiptConsoleEntry{entry.source, entry.text, entry.url, entry.line_number, entry.column_number});
  }
  receipt.duration_ms = verdict.duration_ms;
  receipt.load_phase = verdict.load_phase;
  receipt.provider = verdict.provider;
  receipt.detail = verdict.detail;
  return receipt;
}

RenderCheckReceipt short_render_check_receipt(const tools::ProjectCheckCommand& preview,
                                              std::string_view load_phase, std::string_view detail) {
  RenderCheckReceipt receipt = preview_fields(preview, false, "");
  receipt.load_phase = std::string(load_phase);
  receipt.detail = std::string(detail);
  return receipt;
}

std::string unpublished_preview_detail(std::string_view status, std::string_view reason) {
  if (!is_blank(reason)) return tools::output_tail(reason);
  return tools::output_tail("Preview did not publish a typed ready URL (status=" + std::string(status) + ")");
}

}  // namespace quorvex::gates
