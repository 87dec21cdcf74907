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

// What each tool is offered. The records are only described: the calls are read as `BrowserInput`.
enum class InteractAction { kClick, kType };
enum class ViewAction { kScroll, kScreenshot, kWait };
enum class NavAction { kReadUrl, kGoBack, kGoForward };

const records::EnumDescription<InteractAction>& describe(records::Tag<InteractAction>) {
  static const records::EnumDescription<InteractAction> description(
      "InteractAction", {{InteractAction::kClick, "click"}, {InteractAction::kType, "type"}});
  return description;
}

const records::EnumDescription<ViewAction>& describe(records::Tag<ViewAction>) {
  static const records::EnumDescription<ViewAction> description(
      "ViewAction", {{ViewAction::kScroll, "scroll"}, {ViewAction::kScreenshot, "screenshot"}, {ViewAction::kWait, "wait"}});
  return description;
}

const records::EnumDescription<NavAction>& describe(records::Tag<NavAction>) {
  static const records::EnumDescription<NavAction> description(
      "NavAction",
      {{NavAction::kReadUrl, "read_url"}, {NavAction::kGoBack, "go_back"}, {NavAction::kGoForward, "go_forward"}});
  return description;
}

struct InspectPageOffer {
  std::string url;
  bool full_page = false;
  double delay_seconds = 0;
};

const records::RecordDescription<InspectPageOffer>& describe(records::Tag<InspectPageOffer>) {
  using R = InspectPageOffer;
  static const auto description =
      records::RecordDescription<R>("InspectPageOffer")
          .required("url", &R::url)
          .explained("http(s)://, file://, localhost, or absolute local path. A file:// or local path opens only "
                     "inside this chat's folders.")
          .defaulted("full_page", &R::full_page)
          .explained("Capture full scrollable page. Defaults to false (viewport).")
          .defaulted("delay_seconds", &R::delay_seconds)
          .explained("Optional settle delay before capture (0–10, default 2).");
  return description;
}

struct InteractOffer {
  InteractAction action = InteractAction::kClick;
  std::string target;
  std::string text;
  bool submit = false;
};

const records::RecordDescription<InteractOffer>& describe(records::Tag<InteractOffer>) {
  using R = InteractOffer;
  static const auto description =
      records::RecordDescription<R>("InteractOffer")
          .required("action", &R::action)
          .explained("click = click the target; type = fill the target with text.")
          .required("target", &R::target)
          .explained("Live [e#] ref like e7, or a CSS selector escape hatch.")
          .defaulted("text", &R::text)
          .explained("type: text to type into the target. Required for type.")
          .defaulted("submit", &R::submit)
          .explained("type: when true, press Enter after typing.");
  return description;
}

struct ViewOffer {
  ViewAction action = ViewAction::kScroll;
  std::int64_t amount_px = kDefaultScrollPx;
  std::string selector;
  bool full_page = false;
  double delay_seconds = 0;
  double seconds = kDefaultWaitSeconds;
};

const records::RecordDescription<ViewOffer>& describe(records::Tag<ViewOffer>) {
  using R = ViewOffer;
  static const auto description =
      records::RecordDescription<R>("ViewOffer")
          .required("action", &R::action)
          .explained("scroll = move the viewport; screenshot = capture the tab; wait = sleep for settle.")
          .defaulted("amount_px", &R::amount_px)
          .explained("scroll: window scroll delta in pixels (default 600).")
          .defaulted("selector", &R::selector)
          .explained("scroll: optional CSS selector to scrollIntoView instead of window scroll.")
          .defaulted("full_page", &R::full_page)
          .explained("screenshot: capture full scrollable page. Defaults to false.")
          .defaulted("delay_seconds", &R::delay_seconds)
          .explained("screenshot: optional settle delay before capture (0–10, default 0).")
          .defaulted("seconds", &R::seconds)
          .explained("wait: seconds to wait (0–10, default 1).");
  return description;
}

struct NavOffer {
  NavAction action = NavAction::kReadUrl;
};

const records::RecordDescription<NavOffer>& describe(records::Tag<NavOffer>) {
  using R = NavOffer;
  static const auto description =
      records::RecordDescription<R>("NavOffer")
          .required("action", &R::action)
          .explained("read_url = read current URL + title; go_back / go_forward = history.back() / "
                     "history.forward().");
  return description;
}

struct WebMcpOffer {
  std::string tool;
  std::map<std::string, Json> arguments;
};

const records::RecordDescription<WebMcpOffer>& describe(records::Tag<WebMcpOffer>) {
  using R = WebMcpOffer;
  static const auto description =
      records::RecordDescription<R>("WebMcpOffer")
          .required("tool", &R::tool)
          .explained("Exact WebMCP tool name from the live browser section.")
          .required("arguments", &R::arguments)
          .explained("JSON arguments matching that tool's input schema. Pass {} when the tool takes none.");
  return description;
}

template <class Offer>
Json offered_schema() {
  return records::json_schema(describe(records::Tag<Offer>{}));
}

}  // namespace

const records::RecordDescription<BrowserInput>& describe(records::Tag<BrowserInput>) {
  using R = BrowserInput;
  static const auto description =
      records::RecordDescription<R>("BrowserInput")
          .field("action", &R::action, Presence::kDefaulted, read_text_or_empty)
          .field("url", &R::url, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("text", &R::text, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("target", &R::target, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("selector", &R::selector, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("tool", &R::tool, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("arguments", &R::arguments, Presence::kDefaulted, read_object_or_none)
          .field("amount_px", &R::amount_px, Presence::kDefaulted, read_scroll_amount, kDefaultScrollPx)
          .field("seconds", &R::seconds, Presence::kDefaulted, read_wait_seconds, kDefaultWaitSeconds)
          .field("submit", &R::submit, Presence::kDefaulted, read_flag_or_false)
          .field("full_page", &R::full_page, Presence::kDefaulted, read_flag_or_false)
          .field("delay_ms", &R::delay_ms, Presence::kDefaulted, read_loose_integer_or_none)
          .field("delay_seconds", &R::delay_seconds, Presence::kDefaulted, read_decimal);
  return description;
}

BrowserInput read_browser_input(const Json& arguments) {
  Result<BrowserInput> input = read_tool_input<BrowserInput>(arguments);
  return input.ok() ? std::move(input).value() : BrowserInput{};
}

Json browser_inspect_page_schema() { return offered_schema<InspectPageOffer>(); }
Json browser_interact_schema() { return offered_schema<InteractOffer>(); }
Json browser_view_schema() { return offered_schema<ViewOffer>(); }
Json browser_nav_schema() { return offered_schema<NavOffer>(); }
Json browser_webmcp_schema() { return offered_schema<WebMcpOffer>(); }

}  // namespace quorvex::tools
