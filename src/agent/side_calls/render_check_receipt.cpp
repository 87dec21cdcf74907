#include "agent/side_calls/render_check_receipt.h"

#include <utility>

#include "support/text.h"
#include "agent/side_calls/verification_output.h"
#include "agent/turn/prompt/turn_text_helpers.h"

namespace quorvex::gates {
namespace {

Json preview_fields(const tools::ProjectCheckCommand& preview, bool passed, std::string url) {
  return Json{{"kind", std::string(kRenderCheckKind)},
              {"status", passed ? "passed" : "failed"},
              {"url", std::move(url)},
              {"label", preview.label},
              {"ecosystem", preview.kind},
              {"cwd", preview.cwd},
              {"previewCommand", preview.command},
              {"summary", std::string(passed ? kRenderCheckPassed : kRenderCheckFailed)}};
}

Json console_entry_json(const browser::ConsoleEntry& entry) {
  Json made{{"source", entry.source}, {"text", entry.text}};
  if (entry.url) made["url"] = *entry.url;
  if (entry.line_number) made["lineNumber"] = *entry.line_number;
  if (entry.column_number) made["columnNumber"] = *entry.column_number;
  return made;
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

Json render_check_receipt(const tools::ProjectCheckCommand& preview, const RenderVerdict& verdict) {
  Json receipt = preview_fields(preview, verdict.passed, verdict.url);
  receipt["title"] = verdict.title;
  Json exceptions = Json::array();
  for (const browser::ConsoleEntry& entry : verdict.console) exceptions.push_back(console_entry_json(entry));
  receipt["uncaughtExceptions"] = std::move(exceptions);
  receipt["durationMs"] = verdict.duration_ms;
  receipt["loadPhase"] = verdict.load_phase;
  receipt["provider"] = verdict.provider ? Json(*verdict.provider) : Json(nullptr);
  receipt["detail"] = verdict.detail;
  return receipt;
}

Json short_render_check_receipt(const tools::ProjectCheckCommand& preview, std::string_view load_phase,
                                std::string_view detail) {
  Json receipt = preview_fields(preview, false, "");
  receipt["loadPhase"] = std::string(load_phase);
  receipt["detail"] = std::string(detail);
  return receipt;
}

std::string unpublished_preview_detail(std::string_view status, std::string_view reason) {
  if (!is_blank(reason)) return tools::output_tail(reason);
  return tools::output_tail("Preview did not publish a typed ready URL (status=" + std::string(status) + ")");
}

}  // namespace quorvex::gates
