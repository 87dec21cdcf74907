#pragma once
// The arguments the model gives the browser tools, and what each of the five tools is offered of them.
//
// One input serves every browser tool (and the older names that still reach them): a call may name
// any of the arguments whatever its tool, while each tool is offered the schema named after it
// (records::offered_schema<BrowserInput, kBrowserInteractOffer> and so on). They are read loosely, as they always were: a value of the
// wrong type reads as not given, and no argument is ever refused, so the model never sees an
// argument error from these tools.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "records/description.h"
#include "records/json_schema.h"
#include "support/json.h"

namespace quorvex::tools {

inline constexpr std::int64_t kDefaultScrollPx = 600;
inline constexpr double kDefaultWaitSeconds = 1.0;

// The schemas of the input, one per tool.
inline constexpr records::OfferName kBrowserInspectPageOffer = "browser_inspect_page";
inline constexpr records::OfferName kBrowserInteractOffer = "browser_interact";
inline constexpr records::OfferName kBrowserViewOffer = "browser_view";
inline constexpr records::OfferName kBrowserNavOffer = "browser_nav";
inline constexpr records::OfferName kBrowserWebmcpOffer = "browser_webmcp";

struct BrowserInput {
  std::string action;  // as written (untrimmed); empty when not a text
  // Trimmed; empty when missing or not a text.
  std::string url;
  std::string text;
  std::string target;
  std::string selector;
  std::string tool;                                        // the WebMCP tool
  std::optional<std::map<std::string, Json>> arguments;   // the WebMCP tool's arguments, when an object
  std::int64_t amount_px = kDefaultScrollPx;  // a number cut toward zero, or a text of a whole number
  double seconds = kDefaultWaitSeconds;       // a number, or a text of a finite decimal
  bool submit = false;                        // only the JSON value true sets the switches
  bool full_page = false;
  std::optional<std::int64_t> delay_ms;  // read as amount_px is
  std::optional<double> delay_seconds;   // a number, or a text of a decimal
};
const records::RecordDescription<BrowserInput>& describe(records::Tag<BrowserInput>);

// The input the arguments give; arguments that are not an object give the empty input. Never fails.
BrowserInput read_browser_input(const Json& arguments);

}  // namespace quorvex::tools
