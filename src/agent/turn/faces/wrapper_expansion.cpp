#include "agent/turn/faces/wrapper_expansion.h"

#include <array>
#include <span>
#include <string>

#include "agent/feed/face_lists.h"
#include "support/text.h"
#include "agent/core/agent_tool_registry.h"
#include "agent/turn/faces/tool_call_face.h"
#include "agent/turn/faces/tool_face_arguments.h"

namespace quorvex::turn {

namespace {

constexpr std::array<std::string_view, 4> kElementToolKeys{"action", "toolName", "tool", "name"};
constexpr std::array<std::string_view, 6> kElementSkippedKeys{"tool",   "name",     "input",
                                                              "action", "toolName", "arguments"};
constexpr std::array<std::string_view, 5> kTopSkippedKeys{"input", "action", "actions", "payloads",
                                                          "arguments"};

bool is_wrapper_key(std::string_view key, std::span<const std::string_view> keys) {
  for (std::string_view candidate : keys) {
    if (candidate == key) return true;
  }
  return false;
}

Json piece(std::string name, Json arguments) {
  return Json{{"name", std::move(name)}, {"arguments", std::move(arguments)}};
}

Json object_or_empty(const Json& value) { return value.is_object() ? value : Json::object(); }

// The wire name an element of "actions" or "payloads" names: canonical, else as written; none when it
// is blank, the wrapper or unknown to the registry.
std::optional<std::string> element_tool_name(std::string_view text) {
  const std::string_view core = trim_white_space(text);
  if (core.empty()) return std::nullopt;
  std::string name = tools::canonical_tool_wire_name(core).value_or(std::string(core));
  if (name.empty() || is_multi_tool_wrapper_name(name) || tools::lookup_tool_spec(name) == nullptr) {
    return std::nullopt;
  }
  return name;
}

std::optional<Json> element_call(const Json& element) {
  if (element.is_object()) {
    for (std::string_view key : kElementToolKeys) {
      const auto it = element.find(key);
      if (it == element.end() || !it->is_string()) continue;
      auto name = element_tool_name(it->get_ref<const std::string&>());
      if (!name) return std::nullopt;
      return piece(std::move(*name), inner_tool_arguments(element));
    }
  }
  if (!element.is_object()) return std::nullopt;
  for (const auto& [key, value] : element.items()) {
    if (is_wrapper_key(key, kElementSkippedKeys)) continue;
    if (auto name = element_tool_name(key)) return piece(std::move(*name), object_or_empty(value));
  }
  return std::nullopt;
}

std::vector<Json> expansion_pieces(const Json& arguments) {
  std::vector<Json> pieces;
  if (!arguments.is_object()) return pieces;
  if (const auto action = arguments.find("action"); action != arguments.end() && action->is_string()) {
    if (auto name = offered_tool_name(action->get_ref<const std::string&>())) {
      pieces.push_back(piece(std::move(*name), inner_tool_arguments(arguments)));
      return pieces;
    }
  }
  for (std::string_view key : {"actions", "payloads"}) {
    const auto list = arguments.find(key);
    if (list == arguments.end() || !list->is_array()) continue;
    for (const Json& element : *list) {
      if (auto call = element_call(element)) pieces.push_back(std::move(*call));
    }
  }
  if (!pieces.empty()) return pieces;
  for (const auto& [key, value] : arguments.items()) {
    if (is_wrapper_key(key, kTopSkippedKeys)) continue;
    if (auto name = offered_tool_name(key)) pieces.push_back(piece(std::move(*name), object_or_empty(value)));
  }
  return pieces;
}

}  // namespace

std::vector<Json> expand_wrapper_call(std::string_view call_id, const Json& arguments) {
  const bool split =
      arguments.is_object() && (arguments.contains("actions") || arguments.contains("payloads"));
  return feed::face_piece_ids(expansion_pieces(arguments), call_id, split, 0);
}

std::vector<Json> paint_expanded_tool_calls(const std::vector<Json>& calls, std::string_view transport_name,
                                            const std::optional<Json>& stream_index,
                                            std::int64_t streamed_bytes) {
  std::vector<Json> faces;
  faces.reserve(calls.size());
  for (const Json& call : calls) {
    faces.push_back(paint_tool_call_face(
        call.value("id", std::string()), transport_name, call.value("name", std::string()),
        call.value("arguments", Json::object()), stream_index, streamed_bytes));
  }
  return faces;
}

}  // namespace quorvex::turn
