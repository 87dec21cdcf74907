#include "tools/receipts/tool_message_text.h"

#include <cstdint>

#include "support/text.h"
#include "tools/receipts/unrun_tool_calls.h"

namespace quorvex::tools {

namespace {

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

template <class Fn, class... Args>
std::string text_of(const Fn& fn, const Args&... args) {
  return fn ? fn(args...) : std::string();
}

// The text of an operation that may give none: the text when it is there and not blank (as it is), else "".
template <class Fn, class... Args>
std::string optional_text_of(const Fn& fn, const Args&... args) {
  if (!fn) return {};
  std::optional<std::string> text = fn(args...);
  return text && !is_blank(*text) ? std::move(*text) : std::string();
}

std::uint64_t executed_count_of(const Json& result) {
  if (!result.is_object()) return 0;
  auto found = result.find("executedCount");
  if (found == result.end()) return 0;
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  if (found->is_number_integer() && found->get<std::int64_t>() >= 0) return found->get<std::uint64_t>();
  return 0;
}

std::string redirect_text(const Json& result) {
  if (std::string content = string_member(result, "content"); !content.empty()) return content;
  if (std::string error = string_member(result, "error"); !error.empty()) return error;
  return repeated_call_message(executed_count_of(result), string_member(result, "lastCommand"));
}

bool is_content_kind(std::string_view kind) {
  for (std::string_view content_kind :
       {"mcp", "query", "snippet", "browser", "research", "rerireda", "whiteboard", "workspace_research"}) {
    if (kind == content_kind) return true;
  }
  return false;
}

}  // namespace

std::string render_tool_message_text(const Json& result, const std::vector<std::string>& seated_paths,
                                     bool inline_bodies, const ToolResultTexts& texts) {
  const std::string kind = string_member(result, "wireKind");
  if (string_member(result, "code") == kDuplicateToolCallRedirect || kind == "repeated_request") {
    return redirect_text(result);
  }

  const bool failed = texts.counts_as_failed && texts.counts_as_failed(result);
  if (inline_bodies) {
    if (kind == "inspect") return text_of(texts.inspect_inline, result);
    if (kind == "mutation") {
      std::string bodies;
      if (texts.deposit_blocks) bodies = texts.deposit_blocks(result).value_or(std::string());
      std::string notes = text_of(texts.edit_notes, result);
      if (!is_blank(bodies)) {
        return texts.edit_result_header
                   ? texts.edit_result_header(bodies, text_of(texts.edit_kind_word, result), notes)
                   : std::string();
      }
      if (!notes.empty()) return notes;
      if (!texts.file_edit_wire) return {};
      return texts.file_edit_wire(result, {}).value_or(std::string());
    }
    if (kind == "terminal" && failed) return text_of(texts.terminal_text_or_error, result);
  }

  if (failed) {
    if (kind == "inspect") {
      if (std::string seats = optional_text_of(texts.inspect_seats, result); !seats.empty()) return seats;
      return text_of(texts.failure_text, result);
    }
    if (kind == "terminal") return text_of(texts.terminal_text_or_error, result);
    return text_of(texts.failure_text, result);
  }

  if (kind == "ask") return optional_text_of(texts.ask_answers, result);
  if (kind == "inspect") return optional_text_of(texts.inspect_seats, result);
  if (kind == "mutation") return optional_text_of(texts.file_edit_wire, result, seated_paths);
  if (kind == "terminal") return optional_text_of(texts.terminal_text, result, seated_paths);
  if (kind == "terminal_control") return optional_text_of(texts.terminal_control_text, result);
  if (is_content_kind(kind)) {
    if (std::string content = string_member(result, "content"); !content.empty()) return content;
    return string_member(result, "displayResult");
  }
  return {};
}

}  // namespace quorvex::tools
