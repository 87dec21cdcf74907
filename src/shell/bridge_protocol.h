#pragma once
// The page side of the bridge speaks a small protocol:
//
//  page -> core: a JSON text {"id": <number>, "cmd": "<name>", "args": {...}}
//                posted through the platform's transport, read with the
//                record engine (arguments nest at most as deep as a record);
//  core -> page: either scripts the backend runs in the page:
//                window.__QUORVEX_IPC__.settle(<id>, <ok>, <value>) answers a call,
//                window.__QUORVEX_IPC__.event({"event", "target", "payload"})
//                delivers an event (target null when sent to all windows);
//                or the same as records, one JSON text a line, that the page
//                reads from a stream and hands to those two functions:
//                [<id>, <ok>, <value>] answers a call, {"event", "payload",
//                "target"} delivers an event.
//
// The page's scripting object is window.__QUORVEX__ (see bridge_script.h).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "shell/backend.h"
#include "shell/invoke_call.h"
#include "shell/responder.h"

namespace quorvex::shell::bridge {

struct PageCall {
  std::uint64_t id = 0;
  std::string command;
  InvokeArgs args;
};

// Why a page message was refused. `id` is set when the message carried a
// usable id, so the page's call can still be failed instead of left waiting.
struct PageMessageError {
  std::optional<std::uint64_t> id;
  std::string reason;
};

// Reads a page message: the call, or why it is not a well-formed call.
std::variant<PageCall, PageMessageError> read_page_message(const std::string& message);

// Parses a page message; nullopt when it is not a well-formed call (such a
// message cannot be answered, since it has no usable id, and is dropped).
std::optional<PageCall> parse_page_message(const std::string& message);

std::string settle_script(std::uint64_t id, const Answer& answer);
// The same script, made around the answer's own text.
std::string settle_script(std::uint64_t id, Answer&& answer);
std::string event_script(const shell::EventView& event);

// The records, each one line ending in "\n" (the JSON text holds no line break: breaks
// between its tokens become spaces, those in its strings are escaped).
std::string settle_record(std::uint64_t id, Answer&& answer);
std::string event_record(const shell::EventView& event);

}  // namespace quorvex::shell::bridge
