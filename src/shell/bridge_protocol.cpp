#include "shell/bridge_protocol.h"

#include <algorithm>
#include <utility>

#include "support/json_dump.h"

namespace quorvex::shell::bridge {
namespace {

// JSON text is valid JavaScript, except that older engines reject the line
// and paragraph separators inside string literals. Valid JSON can hold them
// only inside strings, where the escaped form means the same.
constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";
constexpr std::string_view kSeparatorLead = "\xE2\x80";

bool needs_script_escapes(std::string_view text) {
  for (std::size_t at = text.find(kSeparatorLead); at != std::string_view::npos;
       at = text.find(kSeparatorLead, at + 1)) {
    std::string_view rest = text.substr(at);
    if (rest.starts_with(kLineSeparator) || rest.starts_with(kParagraphSeparator)) return true;
  }
  return false;
}

// Appends the text with both separators escaped.
void append_script_safe(std::string& out, std::string_view text) {
  std::size_t copied = 0;
  for (std::size_t at = text.find(kSeparatorLead); at != std::string_view::npos;
       at = text.find(kSeparatorLead, at + 1)) {
    std::string_view rest = text.substr(at);
    const bool line = rest.starts_with(kLineSeparator);
    if (!line && !rest.starts_with(kParagraphSeparator)) continue;
    out.append(text.substr(copied, at - copied));
    out += line ? "\\u2028" : "\\u2029";
    copied = at + kLineSeparator.size();
    at = copied - 1;
  }
  out.append(text.substr(copied));
}

std::string settle_head(std::uint64_t id, bool ok) {
  std::string head = "window.__QUORVEX_IPC__&&window.__QUORVEX_IPC__.settle(";
  head += std::to_string(id);
  head += ok ? ",true," : ",false,";
  return head;
}

constexpr std::string_view kSettleTail = ");";

// The answer's text goes into the page as code: only well-formed JSON may pass.
std::string refused_settle_script(std::uint64_t id) {
  return settle_head(id, false) + Json("the answer of the call is not valid JSON").dump() + std::string(kSettleTail);
}

std::optional<std::uint64_t> read_id(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

}  // namespace

std::variant<PageCall, PageMessageError> read_page_message(const std::string& message) {
  // Nesting is bounded as for every record from outside, so a hostile message cannot exhaust
  // the stack; what lies deeper is left out and named.
  auto parsed = parse_json_within_depth(message);
  if (!parsed.ok()) return PageMessageError{std::nullopt, "the message is not JSON: " + parsed.error()};
  Json& value = parsed->value;
  if (!value.is_object()) return PageMessageError{std::nullopt, "the message is not a JSON object"};
  auto too_deep = [&](std::string_view member) {
    return std::find(parsed->too_deep.begin(), parsed->too_deep.end(), member) != parsed->too_deep.end();
  };

  auto id_member = value.find("id");
  if (id_member == value.end()) return PageMessageError{std::nullopt, "the message has no `id`"};
  std::optional<std::uint64_t> id = read_id(*id_member);
  if (!id) return PageMessageError{std::nullopt, "the message's `id` is not a non-negative integer"};

  auto cmd = value.find("cmd");
  if (cmd == value.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
    return PageMessageError{id, "the message has no command name"};
  }

  PageCall call;
  call.id = *id;
  call.command = cmd->get<std::string>();
  if (too_deep("args")) {
    return PageMessageError{id, "the arguments of a call cannot be read: they nest deeper than " +
                                    std::to_string(kMaxJsonDepth) + " levels"};
  }
  auto args = value.find("args");
  if (args == value.end() || args->is_null()) {
    call.args = Json::object();
  } else if (args->is_object()) {
    call.args = std::move(*args);
  } else {
    return PageMessageError{id, "the arguments of a call must be a JSON object"};
  }
  return call;
}

std::optional<PageCall> parse_page_message(const std::string& message) {
  auto read = read_page_message(message);
  if (auto* call = std::get_if<PageCall>(&read)) return std::move(*call);
  return std::nullopt;
}

std::string settle_script(std::uint64_t id, const Answer& answer) {
  if (!Json::accept(answer.json_text)) return refused_settle_script(id);
  std::string script = settle_head(id, answer.ok);
  script.reserve(script.size() + answer.json_text.size() + kSettleTail.size());
  append_script_safe(script, answer.json_text);
  script += kSettleTail;
  return script;
}

std::string settle_script(std::uint64_t id, Answer&& answer) {
  if (!Json::accept(answer.json_text)) return refused_settle_script(id);
  if (needs_script_escapes(answer.json_text)) return settle_script(id, static_cast<const Answer&>(answer));
  // The script is made around the answer's own text: no second copy of a large answer.
  std::string script = std::move(answer.json_text);
  script.insert(0, settle_head(id, answer.ok));
  script += kSettleTail;
  return script;
}

namespace {

// Writes {"event":...,"payload":...,"target":...} into `out`, the members in the order a Json
// object keeps them, straight into the text that carries it so that neither the payload nor the
// message is copied as a text of its own. The emitter has checked the payload; replacing here
// only guards against a throw on a path that has no one to report to.
void append_event_message(std::string& out, const shell::EventView& event) {
  out += "{\"event\":";
  append_json_dump(out, Json(event.event));
  out += ",\"payload\":";
  if (event.payload_text != nullptr) {
    out += *event.payload_text;
  } else {
    append_json_dump(out, event.payload);
  }
  out += ",\"target\":";
  if (event.target.empty()) {
    out += "null";
  } else {
    append_json_dump(out, Json(event.target));
  }
  out += '}';
}

}  // namespace

std::string event_script(const shell::EventView& event) {
  std::string script = "window.__QUORVEX_IPC__&&window.__QUORVEX_IPC__.event(";
  const std::size_t message_start = script.size();
  append_event_message(script, event);
  if (needs_script_escapes(std::string_view(script).substr(message_start))) {
    const std::string message = script.substr(message_start);
    script.resize(message_start);
    append_script_safe(script, message);
  }
  script += ");";
  return script;
}

std::string settle_record(std::uint64_t id, Answer&& answer) {
  std::string record = "[" + std::to_string(id) + (answer.ok ? ",true," : ",false,");
  if (!Json::accept(answer.json_text)) {
    record = "[" + std::to_string(id) + ",false," + Json("the answer of the call is not valid JSON").dump();
  } else if (answer.json_text.find_first_of("\r\n") == std::string::npos) {
    // The record is made around the answer's own text: no second copy of a large answer.
    std::string text = std::move(answer.json_text);
    text.insert(0, record);
    record = std::move(text);
  } else {
    // Valid JSON holds a line break only between its tokens, where a space means the same.
    const std::size_t start = record.size();
    record += answer.json_text;
    for (std::size_t at = record.find_first_of("\r\n", start); at != std::string::npos;
         at = record.find_first_of("\r\n", at + 1)) {
      record[at] = ' ';
    }
  }
  record += "]\n";
  return record;
}

std::string event_record(const shell::EventView& event) {
  // The compact dump escapes every control character, so the message is one line.
  std::string record;
  append_event_message(record, event);
  record += '\n';
  return record;
}

}  // namespace quorvex::shell::bridge
