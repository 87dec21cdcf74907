#include "browser/cdp/cdp_message.h"

#include <cmath>
#include <utility>

#include "support/exception_text.h"

namespace quorvex::browser {

namespace {

std::optional<std::int64_t> whole_number(const Json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_number_integer()) return value->get<std::int64_t>();
  if (value->is_number_unsigned()) {
    const auto unsigned_value = value->get<std::uint64_t>();
    if (unsigned_value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(unsigned_value);
  }
  if (value->is_number_float()) {
    const double number = value->get<double>();
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.0e15) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  return std::nullopt;
}

std::string error_text(const Json& error) {
  if (const Json* message = find_member(error, "message"); message != nullptr && message->is_string()) {
    std::string text = message->get<std::string>();
    if (const Json* data = find_member(error, "data"); data != nullptr && data->is_string()) {
      text += " (" + data->get<std::string>() + ")";
    }
    return text;
  }
  if (error.is_string()) return error.get<std::string>();
  return error.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// How the console shows one argument of a console call.
std::string argument_text(const Json& argument) {
  if (!argument.is_object()) return {};
  if (const Json* value = find_member(argument, "value")) {
    if (value->is_string()) return value->get<std::string>();
    return value->dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  for (const char* key : {"unserializableValue", "description"}) {
    if (const Json* text = find_member(argument, key); text != nullptr && text->is_string()) {
      return text->get<std::string>();
    }
  }
  if (const Json* type = find_member(argument, "type"); type != nullptr && type->is_string()) {
    return type->get<std::string>();
  }
  return {};
}

bool blank_text(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

void read_location(const Json& from, ConsoleEntry& entry) {
  if (const Json* url = find_member(from, "url"); url != nullptr && url->is_string() && !url->get<std::string>().empty()) {
    entry.url = url->get<std::string>();
  }
  entry.line_number = whole_number(find_member(from, "lineNumber"));
  entry.column_number = whole_number(find_member(from, "columnNumber"));
}

}  // namespace

CdpMessage read_cdp_message(std::string_view text) {
  CdpMessage message;
  auto parsed = parse_json_within_depth(text);
  if (!parsed || !parsed->value.is_object()) return message;
  Json& object = parsed->value;
  if (const Json* session = find_member(object, "sessionId"); session != nullptr && session->is_string()) {
    message.session_id = session->get<std::string>();
  }
  if (const auto id = whole_number(find_member(object, "id"))) {
    message.kind = CdpMessage::Kind::kReply;
    message.id = *id;
    if (const Json* error = find_member(object, "error"); error != nullptr && !error->is_null()) {
      message.error = error_text(*error);
    } else if (auto result = object.find("result"); result != object.end() && result->is_object()) {
      message.result = std::move(*result);  // a reply's result can be large (a whole accessibility tree)
    }
    return message;
  }
  if (const Json* method = find_member(object, "method"); method != nullptr && method->is_string()) {
    message.kind = CdpMessage::Kind::kEvent;
    message.method = method->get<std::string>();
    if (auto params = object.find("params"); params != object.end() && params->is_object()) {
      message.params = std::move(*params);
    }
  }
  return message;
}

std::optional<ConsoleEntry> console_entry_of_event(const CdpMessage& event, ConsoleCalls calls) {
  if (event.kind != CdpMessage::Kind::kEvent) return std::nullopt;
  ConsoleEntry entry;
  if (event.method == "Runtime.consoleAPICalled") {
    const std::string type = string_member(event.params, "type");
    if (type.empty() || (calls == ConsoleCalls::kErrors && type != "error" && type != "assert")) return std::nullopt;
    entry.source = "runtime.consoleAPICalled." + type;
    if (const Json* args = array_member(event.params, "args")) {
      for (const Json& argument : *args) {
        const std::string part = argument_text(argument);
        if (!entry.text.empty()) entry.text += ' ';
        entry.text += part;
      }
    }
    if (const Json* trace = find_member(event.params, "stackTrace"); trace != nullptr) {
      if (const Json* frames = array_member(*trace, "callFrames"); frames != nullptr && !frames->empty()) {
        read_location((*frames)[0], entry);
      }
    }
  } else if (event.method == "Runtime.exceptionThrown") {
    entry.source = "runtime.exceptionThrown";
    const Json* details = find_member(event.params, "exceptionDetails");
    if (details == nullptr || !details->is_object()) {
      entry.text = "Uncaught exception";
    } else {
      const Json* exception = find_member(*details, "exception");
      const Json* description = exception != nullptr ? find_member(*exception, "description") : nullptr;
      const bool described = description != nullptr && description->is_string() && !blank_text(description->get<std::string>());
      // A thrown value that is no error object has no description: the details' own text stands in.
      std::optional<std::string> found;
      if (described) found = description->get<std::string>();
      entry.text = exception_text_fallback(std::move(found), *details).value_or("Uncaught exception");
      read_location(*details, entry);
    }
  } else {
    return std::nullopt;
  }
  if (blank_text(entry.text)) return std::nullopt;
  return entry;
}

}  // namespace quorvex::browser
