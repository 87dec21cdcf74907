#include "llm/text_tool_call_recovery.h"

#include <array>
#include <exception>
#include <utility>

#include "llm/markup_scan.h"
#include "llm/tool_transport_strip.h"
#include "support/text.h"

namespace quorvex::llm {
namespace {

constexpr std::size_t kNoPosition = std::string_view::npos;
constexpr int kMaxJsonDepth = 128;
constexpr std::string_view kRecoveredIdPrefix = "dsml-recovered-";
constexpr std::string_view kBundleToolName = "swissarmyknife";
constexpr std::array<std::string_view, 7> kWakeRecoveryToolNames = {
    "blocked",
    "search_repo",
    "inspect_file",
    "research.codebase",
    "research_codebase",
    "mark_outcome_as_fully_delivered",
    "files_to_pass_coding_agent_this_turn",
};


struct TooDeep : std::exception {};

// One complete JSON document, at most 128 levels deep.
std::optional<Json> parse_json_document(std::string_view text) {
  try {
    return Json::parse(text, [](int depth, Json::parse_event_t event, Json&) {
      const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
      if (opens && depth >= kMaxJsonDepth) throw TooDeep{};
      return true;
    });
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Compact JSON text; bytes that are not UTF-8 become U+FFFD rather than failing the call.
std::string compact_json_text(const Json& value) {
  if (auto text = to_json_text(value)) return std::move(text).value();
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

ProviderToolCall recovered_call(std::size_t number, std::string name, const Json& arguments) {
  ProviderToolCall call;
  call.id = std::string(kRecoveredIdPrefix) + std::to_string(number);
  call.type = "function";
  call.function.name = std::move(name);
  call.function.arguments = compact_json_text(arguments);
  call.recovered_from_text = true;
  return call;
}

std::optional<std::string> read_attribute(std::string_view tag, std::string_view tag_lower,
                                          std::string_view attribute_lower) {
  const std::string pattern = std::string(attribute_lower) + "=\"";
  const std::size_t at = tag_lower.find(pattern);
  if (at == kNoPosition) return std::nullopt;
  const std::size_t value_start = at + pattern.size();
  const std::size_t quote = tag.find('"', value_start);
  if (quote == kNoPosition) return std::nullopt;
  return std::string(tag.substr(value_start, quote - value_start));
}

// The parameters of one invoke body.
Json read_dsml_parameters(const MarkupView& body) {
  Json arguments = Json::object();
  std::size_t cursor = 0;
  for (;;) {
    const auto open = find_dsml_tag_in(body, "parameter", false, cursor);
    if (!open) break;
    const MarkupView tag = body.sub(open->start, open->end - open->start);
    const auto name = read_attribute(tag.text, tag.lower, "name");
    const auto string_flag = read_attribute(tag.text, tag.lower, "string");
    const auto close = find_dsml_tag_in(body, "parameter", true, open->end);
    if (!close) break;
    const std::string_view raw = body.text.substr(open->end, close->start - open->end);
    if (name && !name->empty()) {
      arguments[*name] = string_flag && *string_flag == "false" ? type_markup_value(raw) : Json(std::string(raw));
    }
    cursor = close->end;
  }
  return arguments;
}

std::vector<ParsedTextToolCall> read_dsml_invokes(const MarkupView& view) {
  std::vector<ParsedTextToolCall> calls;
  std::size_t cursor = 0;
  for (;;) {
    const auto open = find_dsml_tag_in(view, "invoke", false, cursor);
    if (!open) break;
    const MarkupView tag = view.sub(open->start, open->end - open->start);
    const auto name = read_attribute(tag.text, tag.lower, "name");
    const auto close = find_dsml_tag_in(view, "invoke", true, open->end);
    if (!close) break;
    if (name && !is_blank(*name)) {
      calls.push_back({trimmed(*name), read_dsml_parameters(view.sub(open->end, close->start - open->end))});
    }
    cursor = close->end;
  }
  return calls;
}

// The name of a tool-call block without a name attribute: its first non-blank line, unless that
// line is markup.
std::optional<std::string> first_line_name(std::string_view body) {
  std::size_t start = 0;
  while (start <= body.size()) {
    std::size_t end = body.find('\n', start);
    if (end == kNoPosition) end = body.size();
    const std::string_view line = trim_white_space(body.substr(start, end - start));
    if (!line.empty()) {
      if (line.front() == '<') return std::nullopt;
      return std::string(line);
    }
    start = end + 1;
  }
  return std::nullopt;
}

// The arg_key / arg_value pairs of a block's body; the first incomplete pair ends the list.
Json read_argument_pairs(std::string_view body, std::string_view body_lower) {
  Json arguments = Json::object();
  std::size_t cursor = 0;
  while (cursor < body.size()) {
    const std::size_t key_open = body_lower.find("<arg_key", cursor);
    if (key_open == kNoPosition) break;
    const std::size_t key_open_end = body_lower.find('>', key_open);
    if (key_open_end == kNoPosition) break;
    const std::size_t key_close = body_lower.find("</arg_key", key_open_end + 1);
    if (key_close == kNoPosition) break;
    const std::size_t key_close_end = body_lower.find('>', key_close);
    if (key_close_end == kNoPosition) break;
    const std::size_t value_open = body_lower.find("<arg_value", key_close_end + 1);
    if (value_open == kNoPosition) break;
    const std::size_t value_open_end = body_lower.find('>', value_open);
    if (value_open_end == kNoPosition) break;
    const std::size_t value_close = body_lower.find("</arg_value", value_open_end + 1);
    if (value_close == kNoPosition) break;
    const std::size_t value_close_end = body_lower.find('>', value_close);
    if (value_close_end == kNoPosition) break;
    const std::string key = trimmed(body.substr(key_open_end + 1, key_close - key_open_end - 1));
    if (!key.empty()) {
      arguments[key] = type_markup_value(body.substr(value_open_end + 1, value_close - value_open_end - 1));
    }
    cursor = value_close_end + 1;
  }
  return arguments;
}

// A payload carries an action: its "action" member is a non-blank JSON string.
bool has_action(const Json& payload) {
  if (!payload.is_object()) return false;
  const auto action = payload.find("action");
  return action != payload.end() && action->is_string() && !is_blank(action->get_ref<const std::string&>());
}

void append_action_payloads(const Json& elements, std::vector<Json>& payloads) {
  for (const Json& element : elements) {
    if (has_action(element)) payloads.push_back(element);
  }
}

// The payloads ({"action", "arguments"}) of one recovered call.
void append_payloads(const ParsedTextToolCall& call, std::vector<Json>& payloads) {
  const std::string name = trimmed(call.name);
  if (name.empty()) return;
  const Json& arguments = call.arguments;
  if (name == kBundleToolName) {
    const auto listed = arguments.is_object() ? arguments.find("payloads") : arguments.end();
    if (listed != arguments.end() && listed->is_array()) {
      append_action_payloads(*listed, payloads);
      return;
    }
    if (listed != arguments.end() && listed->is_string()) {
      if (const auto parsed = parse_json_document(listed->get_ref<const std::string&>()); parsed && parsed->is_array()) {
        append_action_payloads(*parsed, payloads);
        return;
      }
    }
    if (has_action(arguments)) {
      payloads.push_back(arguments);
      return;
    }
    if (!arguments.is_object()) return;
    for (const auto& [key, value] : arguments.items()) {
      const std::string action = trimmed(key);
      if (action.empty() || action == kBundleToolName || !value.is_object()) continue;
      payloads.push_back(Json{{"action", action}, {"arguments", value}});
    }
    return;
  }
  if (name.find_first_of("._") == std::string::npos) return;
  const bool nested = arguments.is_object() && arguments.contains("arguments");
  payloads.push_back(Json{{"action", name}, {"arguments", nested ? arguments.at("arguments") : arguments}});
}

struct Detection {
  std::string clean;
  bool has_markup = false;
};

Detection detect_markup(std::string_view content) {
  Detection detection{strip_nul_chars(content)};
  detection.has_markup = find_dsml_markup_start(detection.clean).has_value() ||
                         find_tool_call_marker(detection.clean).has_value();
  return detection;
}

}  // namespace

bool is_wake_recovery_tool_name(std::string_view name) {
  for (const std::string_view allowed : kWakeRecoveryToolNames) {
    if (name == allowed) return true;
  }
  return false;
}

std::optional<std::string> read_tag_attribute(std::string_view tag, std::string_view attribute) {
  return read_attribute(tag, ascii_lower(tag), ascii_lower(attribute));
}

Json type_markup_value(std::string_view raw) {
  const std::string_view value = trim_white_space(raw);
  if (value.empty()) return Json("");
  if (auto parsed = parse_json_document(value)) return std::move(*parsed);
  return Json(std::string(raw));
}

std::vector<ParsedTextToolCall> parse_dsml_invokes(std::string_view text) {
  const std::string lower = ascii_lower(text);
  return read_dsml_invokes(MarkupView{text, lower});
}

std::vector<ParsedTextToolCall> parse_dsml_tool_calls(std::string_view text) {
  if (text.empty() || !find_dsml_markup_start(text)) return {};
  const std::string lower = ascii_lower(text);
  const MarkupView view{text, lower};
  std::vector<ParsedTextToolCall> calls;
  bool found_wrapper = false;
  for (const std::string_view word : {std::string_view("tool_calls"), std::string_view("function_calls")}) {
    std::size_t cursor = 0;
    for (;;) {
      const auto open = find_dsml_tag_in(view, word, false, cursor);
      if (!open) break;
      const auto close = find_dsml_tag_in(view, word, true, open->end);
      if (!close) break;
      found_wrapper = true;
      auto inner = read_dsml_invokes(view.sub(open->end, close->start - open->end));
      calls.insert(calls.end(), std::make_move_iterator(inner.begin()), std::make_move_iterator(inner.end()));
      cursor = close->end;
    }
  }
  if (!found_wrapper) return read_dsml_invokes(view);
  return calls;
}

std::vector<ParsedTextToolCall> parse_tool_call_blocks(std::string_view text) {
  if (!find_tool_call_marker(text)) return {};
  const std::string lower = ascii_lower(text);
  std::vector<ParsedTextToolCall> calls;
  std::size_t from = 0;
  while (const auto block = find_tag_block_in(lower, "tool_call", from)) {
    from = block->end;
    const std::string_view block_text = text.substr(block->start, block->end - block->start);
    const std::string_view block_lower = std::string_view(lower).substr(block->start, block->end - block->start);
    const std::size_t open_end = block_lower.find('>');
    if (open_end == kNoPosition) continue;
    const std::size_t close = block_lower.find("</tool_call", open_end + 1);
    if (close == kNoPosition) continue;
    const std::string_view body = block_text.substr(open_end + 1, close - open_end - 1);
    const std::string_view body_lower = block_lower.substr(open_end + 1, close - open_end - 1);
    std::optional<std::string> name =
        read_attribute(block_text.substr(0, open_end + 1), block_lower.substr(0, open_end + 1), "name");
    if (name) name = trimmed(*name);
    if (!name || name->empty()) name = first_line_name(body);
    if (!name) continue;
    calls.push_back({std::move(*name), read_argument_pairs(body, body_lower)});
  }
  return calls;
}

std::vector<ProviderToolCall> mint_text_tool_calls(std::vector<ParsedTextToolCall> calls, std::size_t numbered) {
  std::vector<ProviderToolCall> minted;
  minted.reserve(calls.size());
  for (ParsedTextToolCall& call : calls) minted.push_back(recovered_call(++numbered, std::move(call.name), call.arguments));
  return minted;
}

std::vector<ProviderToolCall> action_map_to_tool_calls(Json action_map) {
  std::vector<ProviderToolCall> calls;
  if (!action_map.is_object()) return calls;
  std::size_t number = 0;
  for (const auto& [name, arguments] : action_map.items()) calls.push_back(recovered_call(++number, name, arguments));
  return calls;
}

namespace {

// The shared first steps of both recoveries. Text without markup, or a reply that also carried
// structured calls, is finished here (the provider's calls win); otherwise the markup-free text is
// stripped into `result` and the cleaned text to recover calls from is returned.
std::optional<std::string> start_recovery(std::string_view content, std::vector<ProviderToolCall> provider_calls,
                                          TextToolCallRecovery& result) {
  Detection detection = detect_markup(content);
  if (!detection.has_markup) {
    result.text = std::move(detection.clean);
    result.tool_calls = std::move(provider_calls);
    return std::nullopt;
  }
  result.text = strip_tool_transport_markup(detection.clean);
  result.markup_stripped = true;
  if (!provider_calls.empty()) {
    result.tool_calls = std::move(provider_calls);
    return std::nullopt;
  }
  return std::move(detection.clean);
}

}  // namespace

TextToolCallRecovery recover_text_tool_calls(std::string_view content, std::vector<ProviderToolCall> provider_calls) {
  TextToolCallRecovery result;
  const std::optional<std::string> clean = start_recovery(content, std::move(provider_calls), result);
  if (!clean) return result;
  const auto parsed = parse_dsml_tool_calls(*clean);
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    const std::string name = trimmed(parsed[i].name);
    if (!is_wake_recovery_tool_name(name)) continue;
    result.tool_calls.push_back(recovered_call(i + 1, name, parsed[i].arguments));
  }
  result.recovered_count = result.tool_calls.size();
  result.calls_recovered = result.recovered_count > 0;
  return result;
}

TextToolCallRecovery parse_text_tool_calls(std::string_view content, std::vector<ProviderToolCall> provider_calls) {
  TextToolCallRecovery result;
  const std::optional<std::string> clean = start_recovery(content, std::move(provider_calls), result);
  if (!clean) return result;
  auto calls = parse_dsml_tool_calls(*clean);
  auto tagged = parse_tool_call_blocks(*clean);
  calls.insert(calls.end(), std::make_move_iterator(tagged.begin()), std::make_move_iterator(tagged.end()));

  std::vector<Json> payloads;
  for (const ParsedTextToolCall& call : calls) append_payloads(call, payloads);

  // Every call is kept in the order written, two calls of one tool included.
  std::vector<ParsedTextToolCall> named;
  for (const Json& payload : payloads) {
    const auto action = payload.find("action");
    std::string name = action != payload.end() && action->is_string() ? trimmed(action->get_ref<const std::string&>()) : "";
    if (name.empty()) continue;
    for (char& c : name) {
      if (c == '.') c = '_';
    }
    const auto arguments = payload.find("arguments");
    named.push_back({std::move(name), arguments != payload.end() ? *arguments : Json::object()});
  }
  result.tool_calls = mint_text_tool_calls(std::move(named), 0);
  result.recovered_count = result.tool_calls.size();
  result.calls_recovered = result.recovered_count > 0;
  return result;
}

}  // namespace quorvex::llm
