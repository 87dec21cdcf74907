#include "agent/tools/browser/browser_input.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>
#include <utility>

#include "agent/core/arguments/tool_input.h"
#include "records/json_schema.h"
#include "support/text.h"

namespace quorvex::tools {

namespace {

using records::Deserializer;
using records::Presence;
using records::ReadStatus;

// A decimal as text: white space around it and one leading '+' allowed, nothing else.
std::optional<double> decimal_text(std::string_view text) {
  text = trim_white_space(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

ReadStatus read_scroll_amount(Deserializer& from, std::int64_t& out) {
  std::optional<std::int64_t> amount;
  if (ReadStatus status = read_loose_integer_or_none(from, amount); !status.ok()) return status;
  out = amount.value_or(kDefaultScrollPx);
  return {};
}

ReadStatus read_decimal(Deserializer& from, std::optional<double>& out) {
  Json value;
  if (ReadStatus status = from.any(value); !status.ok()) return status;
  out = std::nullopt;
  if (value.is_number()) out = value.get<double>();
  if (value.is_string()) out = decimal_text(value.get_ref<const std::string&>());
  return {};
}

// A number as it is; a text only when it gives a finite decimal.
ReadStatus read_wait_seconds(Deserializer& from, double& out) {
  Json value;
  if (ReadStatus status = from.any(value); !status.ok()) return status;
  out = kDefaultWaitSeconds;
  if (value.is_number()) out = value.get<double>();
  if (!value.is_string()) return {};
  std::optional<double> seconds = decimal_text(value.get_ref<const std::string&>());
  if (seconds && std::isfinite(*seconds)) out = *seconds;
  return {};
}

}  // namespace

const records::RecordDescription<BrowserInput>& describe(records::Tag<BrowserInput>) {
  using R = BrowserInput;
  static const auto description =
      records::RecordDescription<R>("BrowserInput")
          .field("action", &R::action, Presence::kDefaulted, read_text_or_empty)
          .offered_to(kBrowserInteractOffer.view())
          .offered_enum({"click", "type"})
          .offered_required()
          .explained("click = click the target; type = fill the target with text.")
          .offered_to(kBrowserViewOffer.view())
          .offered_enum({"scroll", "screenshot", "wait"})
          .offered_required()
          .explained("scroll = move the viewport; screenshot = capture the tab; wait = sleep for settle.")
          .offered_to(kBrowserNavOffer.view())
          .offered_enum({"read_url", "go_back", "go_forward"})
          .offered_required()
          .explained("read_url = read current URL + title; go_back / go_forward = history.back() / "
                     "history.forward().")
          .field("url", &R::url, Presence::kDefaulted, read_trimmed_text_or_empty)
          .offered_to(kBrowserInspectPageOffer.view())
          .offered_required()
          .explained("http(s)://, file://, localhost, or absolute local path. A file:// or local path opens only "
                     "inside this chat's folders.")
          .field("text", &R::text, Presence::kDefaulted, read_trimmed_text_or_empty)
          .offered_to(kBrowserInteractOffer.view())
          .explained("type: text to type into the target. Required for type.")
          .field("target", &R::target, Presence::kDefaulted, read_trimmed_text_or_empty)
          .offered_to(kBrowserInteractOffer.view())
          .offered_required()
          .explained("Live [e#] ref like e7, or a CSS selector escape hatch.")
          .field("selector", &R::selector, Presence::kDefaulted, read_trimmed_text_or_empty)
          .offered_to(kBrowserViewOffer.view())
          .explained("scroll: optional CSS selector to scrollIntoView instead of window scroll.")
          .field("tool", &R::tool, Presence::kDefaulted, read_trimmed_text_or_empty)
          .offered_to(kBrowserWebmcpOffer.view())
          .offered_required()
          .explained("Exact WebMCP tool name from the live browser section.")
          .field("arguments", &R::arguments, Presence::kDefaulted, read_object_or_none)
          .offered_to(kBrowserWebmcpOffer.view())
          .offered_required()
          .explained("JSON arguments matching that tool's input schema. Pass {} when the tool takes none.")
          .field("amount_px", &R::amount_px, Presence::kDefaulted, read_scroll_amount, kDefaultScrollPx)
          .offered_to(kBrowserViewOffer.view())
          .explained("scroll: window scroll delta in pixels (default 600).")
          .field("seconds", &R::seconds, Presence::kDefaulted, read_wait_seconds, kDefaultWaitSeconds)
          .offered_to(kBrowserViewOffer.view())
          .explained("wait: seconds to wait (0–10, default 1).")
          .field("submit", &R::submit, Presence::kDefaulted, read_flag_or_false)
          .offered_to(kBrowserInteractOffer.view())
          .explained("type: when true, press Enter after typing.")
          .field("full_page", &R::full_page, Presence::kDefaulted, read_flag_or_false)
          .offered_to(kBrowserInspectPageOffer.view())
          .explained("Capture full scrollable page. Defaults to false (viewport).")
          .offered_to(kBrowserViewOffer.view())
          .explained("screenshot: capture full scrollable page. Defaults to false.")
          .field("delay_ms", &R::delay_ms, Presence::kDefaulted, read_loose_integer_or_none)
          .not_offered()
          .field("delay_seconds", &R::delay_seconds, Presence::kDefaulted, read_decimal)
          .offered_to(kBrowserInspectPageOffer.view())
          .explained("Optional settle delay before capture (0–10, default 2).")
          .offered_to(kBrowserViewOffer.view())
          .explained("screenshot: optional settle delay before capture (0–10, default 0).");
  return description;
}

BrowserInput read_browser_input(const Json& arguments) {
  Result<BrowserInput> input = read_tool_input<BrowserInput>(arguments);
  return input.ok() ? std::move(input).value() : BrowserInput{};
}

}  // namespace quorvex::tools
