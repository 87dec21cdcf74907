#include "agent/tools/browser/browser_receipt_lines.h"

#include <array>
#include <string_view>

#include "agent/core/read_in_answer.h"
#include "agent/core/arguments/tool_input.h"
#include "records/loose_readers.h"
#include "support/text_clip.h"

namespace quorvex::tools {
namespace {

constexpr std::size_t kBrowserTargetChars = 40;
constexpr std::size_t kInspectedPairChars = 48;
constexpr std::size_t kInspectedUrlChars = 80;

struct FixedBrowserLine {
  std::string_view action;
  std::string_view line;
};
constexpr std::array<FixedBrowserLine, 10> kFixedBrowserLines = {{
    {"scroll", "\u2713 Browser scroll"},
    {"wait", "\u2713 Browser wait"},
    {"go_back", "\u2713 Browser back"},
    {"go_forward", "\u2713 Browser forward"},
    {"screenshot", "\u2713 Browser screenshot"},
    {"snapshot", "\u2713 Browser controls reminted."},
    {"read_url", "\u2713 Read browser page"},
    {"page_text", "\u2713 Read browser page"},
    {"read_page_text", "\u2713 Read browser page"},
    {"release_working_tab", "\u2713 Released browser tab"},
}};

std::string targeted(std::string_view verb, const std::string& target, std::string_view bare) {
  if (target.empty()) return std::string(bare);
  return std::string(verb) + truncate_chars(target, kBrowserTargetChars);
}

std::string inspected_line(const std::string& requested, const std::string& url) {
  if (!requested.empty() && !url.empty() && requested != url) {
    return "\u2713 Inspected " + truncate_chars(requested, kInspectedPairChars) + " \u2192 " +
           truncate_chars(url, kInspectedPairChars);
  }
  if (!requested.empty())
    return "\u2713 Inspected " + truncate_chars(url.empty() ? requested : url, kInspectedUrlChars);
  if (!url.empty()) return "\u2713 Inspected " + truncate_chars(url, kInspectedUrlChars);
  return "\u2713 Inspected page";
}

}  // namespace

const records::RecordDescription<BrowserReceiptResult>& describe(records::Tag<BrowserReceiptResult>) {
  using R = BrowserReceiptResult;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("BrowserReceiptResult")
          .field("action", &R::action, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("url", &R::url, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("target", &R::target, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("requestedUrl", &R::requested_url, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("ok", &R::ok, Presence::kDefaulted, records::read_flag_when_flag);
  return description;
}

std::optional<std::string> browser_receipt_line(const BrowserReceiptResult& result) {
  const std::string& action = result.action;
  if (action.empty()) return std::nullopt;
  const std::string& url = result.url;
  const std::string& target = result.target;
  if (action == "type") return targeted("\u2713 Typed into ", target, "\u2713 Browser typed");
  if (action == "click") return targeted("\u2713 Clicked ", target, "\u2713 Browser click");
  if (action == "webmcp") return targeted("\u2713 WebMCP ", target, "\u2713 WebMCP");
  for (const FixedBrowserLine& fixed : kFixedBrowserLines) {
    if (fixed.action == action) return std::string(fixed.line);
  }
  if (action == "inspect" || action == "navigate" || action == "browse_page" || action == "inspect_page") {
    return inspected_line(result.requested_url, url);
  }
  return "\u2713 Browser " + action;
}

std::vector<RoundSummaryItem> browser_receipt_lines(const ToolResult& result, bool failed) {
  if (failed) return {summary::NothingToReport{}};
  std::optional<std::string> line = browser_receipt_line(*AnswerRecord<BrowserReceiptResult>(result));
  if (!line) return {};
  return {summary::BrowserAction{std::move(*line), kBrowserActionDetailLevel}};
}

bool browser_result_failed(const ToolResult& result) {
  return AnswerRecord<BrowserReceiptResult>(result)->ok == false;
}

}  // namespace quorvex::tools
