#include "shell/bridge_protocol.h"

#include <utility>

namespace quorvex::shell::bridge {
namespace {

// JSON text is valid JavaScript, except that older engines reject the line
// and paragraph separators inside string literals. Valid JSON can hold them
// only inside strings, where the escaped form means the same.
std::string script_safe(std::string text) {
  static constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";
  static constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::string_view rest(text.data() + i, text.size() - i);
    if (rest.starts_with(kLineSeparator)) {
      out += "\\u2028";
      i += kLineSeparator.size();
    } else if (rest.starts_with(kParagraphSeparator)) {
      out += "\\u2029";
      i += kParagraphSeparator.size();
    } else {
      out += text[i++];
    }
  }
  return out;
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
  Json parsed = Json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return PageMessageError{std::nullopt, "the message is not JSON"};
  if (!parsed.is_object()) return PageMessageError{std::nullopt, "the message is not a JSON object"};

  auto id_member = parsed.find("id");
  if (id_member == parsed.end()) return PageMessageError{std::nullopt, "the message has no `id`"};
  auto id = read_id(*id_member);
  if (!id) return PageMessageError{std::nullopt, "the message's `id` is not a non-negative integer"};

  auto cmd = parsed.find("cmd");
  if (cmd == parsed.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
    return PageMessageError{id, "the message has no command name"};
  }

  PageCall call;
  call.id = *id;
  call.command = cmd->get<std::string>();
  auto args = parsed.find("args");
  if (args == parsed.end() || args->is_null()) {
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
  bool ok = answer.ok;
  std::string value = answer.json_text;
  // The answer's text goes into the page as code: only well-formed JSON may pass.
  if (!Json::accept(value)) {
    ok = false;
    value = Json("the answer of the call is not valid JSON").dump();
  }
  std::string script = "window.__QUORVEX_IPC__&&window.__QUORVEX_IPC__.settle(";
  script += std::to_string(id);
  script += ok ? ",true," : ",false,";
  script += script_safe(std::move(value));
  script += ");";
  return script;
}

std::string event_script(const platform::EventMessage& event) {
  Json message = Json::object();
  message["event"] = event.event;
  message["target"] = event.target.empty() ? Json(nullptr) : Json(event.target);
  message["payload"] = event.payload;
  // The emitter has checked the payload; replacing here only guards against a
  // throw on a path that has no one to report to.
  std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  return "window.__QUORVEX_IPC__&&window.__QUORVEX_IPC__.event(" + script_safe(std::move(text)) + ");";
}

}  // namespace quorvex::shell::bridge
