#pragma once
// Reading one incoming DevTools message: a reply to a request (by id) or an event (by method), and
// the console entry an event stands for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "browser/cdp/console_entry.h"
#include "support/json.h"

namespace quorvex::browser {

struct CdpMessage {
  enum class Kind { kReply, kEvent, kOther };
  Kind kind = Kind::kOther;
  std::int64_t id = 0;               // kReply
  Json result = Json::object();      // kReply: the reply's result ({} when it has none)
  std::optional<std::string> error;  // kReply: the error's message, when the request failed
  std::string method;                // kEvent
  Json params = Json::object();      // kEvent
  std::string session_id;            // the target session it came from; empty: the browser's own
};

// A message text from the browser. Anything that is not a JSON object with a whole-number `id` or a
// string `method` reads as kOther (and is ignored by the callers). A string `sessionId` is kept.
CdpMessage read_cdp_message(std::string_view text);

// The console entry of a "Runtime.consoleAPICalled" event of type "error" or "assert", or of a
// "Runtime.exceptionThrown" event; none for any other event and for an entry whose text is blank.
std::optional<ConsoleEntry> console_entry_of_event(const CdpMessage& event);

}  // namespace quorvex::browser
