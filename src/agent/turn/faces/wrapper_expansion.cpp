#include "agent/turn/faces/wrapper_expansion.h"

#include <array>
#include <span>
#include <string>
#include <utility>

#include "records/loose_readers.h"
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

FaceCall piece(std::string name, Json arguments) { return FaceCall{std::string(), std::move(name), std::move(arguments)}; }

// What the expansion reads of the wrapper's own arguments: its action text and its lists of calls.
struct WrapperArguments {
  std::optional<std::string> action;
  std::optional<Json> actions;
  std::optional<Json> payloads;
};

const records::RecordDescription<WrapperArguments>& describe(records::Tag<WrapperArguments>) {
  using R = WrapperArguments;
  static const auto description =
      records::RecordDescription<R>("WrapperArguments")
          .field("action", &R::action, records::Presence::kDefaulted, records::read_text_when_text)
          .field("actions", &R::actions, records::Presence::kDefaulted, records::read_value_when_present)
          .field("payloads", &R::payloads, records::Presence::kDefaulted, records::read_value_when_present);
  return description;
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

std::optional<FaceCall> element_call(const Json& element) {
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

std::vector<FaceCall> expansion_pieces(const Json& arguments, const WrapperArguments& wrapper) {
  std::vector<FaceCall> pieces;
  if (!arguments.is_object()) return pieces;
  if (wrapper.action) {
    if (auto name = offered_tool_name(*wrapper.action)) {
      pieces.push_back(piece(std::move(*name), inner_tool_arguments(arguments)));
      return pieces;
    }
  }
  for (const std::optional<Json>* list : {&wrapper.actions, &wrapper.payloads}) {
    if (!*list || !(*list)->is_array()) continue;
    for (const Json& element : **list) {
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

std::vector<FaceCall> expand_wrapper_call(std::string_view call_id, const Json& arguments) {
  const auto wrapper = records::read_loose_record<WrapperArguments>(arguments);
  std::vector<FaceCall> calls = expansion_pieces(arguments, wrapper);
  const bool split = wrapper.actions.has_value() || wrapper.payloads.has_value();
  unsigned position = 0;
  for (FaceCall& call : calls) {
    call.id = std::string(call_id);
    if (split) call.id += ":p" + std::to_string(++position);
  }
  return calls;
}

std::vector<ToolCallFace> paint_expanded_tool_calls(std::vector<FaceCall> calls,
                                                    std::string_view transport_name,
                                                    const std::optional<std::int64_t>& stream_index,
                                                    std::int64_t streamed_bytes) {
  std::vector<ToolCallFace> faces;
  faces.reserve(calls.size());
  for (FaceCall& call : calls) {
    faces.push_back(paint_tool_call_face(call.id, transport_name, call.name, std::move(call.arguments), stream_index,
                                         streamed_bytes));
  }
  return faces;
}

}  // namespace quorvex::turn
