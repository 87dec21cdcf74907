// Fuzz target of the DevTools message reader: any text from the browser reads as a reply, an event
// or nothing without failing; a reply or event written back out reads the same again; a console
// entry is only ever made from a console error, a failed assertion or an exception, with a text
// that is not blank.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "browser/cdp/cdp_message.h"

namespace {

using quorvex::Json;
using quorvex::browser::CdpMessage;

bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

std::string written(const CdpMessage& message) {
  Json out = Json::object();
  if (message.kind == CdpMessage::Kind::kReply) {
    out["id"] = message.id;
    if (message.error) {
      out["error"] = Json::object({{"message", *message.error}});
    } else {
      out["result"] = message.result;
    }
  } else {
    out["method"] = message.method;
    out["params"] = message.params;
  }
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const CdpMessage message = quorvex::browser::read_cdp_message(text);
  if (!message.result.is_object() || !message.params.is_object()) std::abort();

  const auto entry = quorvex::browser::console_entry_of_event(message);
  if (entry) {
    if (message.kind != CdpMessage::Kind::kEvent || blank(entry->text)) std::abort();
    const bool console_call = message.method == "Runtime.consoleAPICalled" &&
                              (entry->source == "runtime.consoleAPICalled.error" ||
                               entry->source == "runtime.consoleAPICalled.assert");
    const bool exception = message.method == "Runtime.exceptionThrown" && entry->source == "runtime.exceptionThrown";
    if (!console_call && !exception) std::abort();
    if (entry->url && entry->url->empty()) std::abort();
  }

  if (message.kind == CdpMessage::Kind::kOther) return 0;
  const CdpMessage again = quorvex::browser::read_cdp_message(written(message));
  if (again.kind != message.kind) std::abort();
  if (message.kind == CdpMessage::Kind::kReply) {
    if (again.id != message.id || again.error.has_value() != message.error.has_value()) std::abort();
  } else if (again.method != message.method) {
    std::abort();
  }
  return 0;
}
