#include "shell/bridge_protocol.h"

#include <utility>

#include "records/object_text.h"
#include "records/text_deserializer.h"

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
  // The members are first only spanned (any depth, nothing built), then read with the record
  // engine, whose nesting bound keeps a hostile message from exhausting the stack.
  std::optional<std::string> id_text;
  std::optional<std::string> cmd_text;
  std::optional<std::string> args_text;
  auto keep = [&](const std::string& key) -> std::optional<std::string>* {
    if (key == "id") return &id_text;
    if (key == "cmd") return &cmd_text;
    return key == "args" ? &args_text : nullptr;
  };
  auto span = [&](const std::string& key, records::TextDeserializer& value) {
    std::optional<std::string>* kept = keep(key);
    if (kept == nullptr) return value.skip();
    kept->emplace();
    return records::span_value(value, message, **kept);
  };
  auto malformed = records::read_object_text(message, span);
  if (malformed) {
    if (malformed->kind == records::ObjectTextError::Kind::not_object) {
      return PageMessageError{std::nullopt, "the message is not a JSON object"};
    }
    return PageMessageError{std::nullopt, "the message is not JSON: " + malformed->text};
  }

  if (!id_text) return PageMessageError{std::nullopt, "the message has no `id`"};
  Result<Json> id_value = records::parse_json_value(*id_text);
  std::optional<std::uint64_t> id = id_value.ok() ? read_id(id_value.value()) : std::nullopt;
  if (!id) return PageMessageError{std::nullopt, "the message's `id` is not a non-negative integer"};

  Result<Json> cmd = cmd_text ? records::parse_json_value(*cmd_text) : Result<Json>(Json());
  if (!cmd.ok() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
    return PageMessageError{id, "the message has no command name"};
  }

  PageCall call;
  call.id = *id;
  call.command = cmd->get<std::string>();
  Result<Json> args = args_text ? records::parse_json_value(*args_text) : Result<Json>(Json());
  if (!args.ok()) return PageMessageError{id, "the arguments of a call cannot be read: " + args.error()};
  if (args->is_null()) {
    call.args = Json::object();
  } else if (args->is_object()) {
    call.args = std::move(args).value();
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
