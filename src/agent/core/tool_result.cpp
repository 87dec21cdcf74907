#include "agent/core/tool_result.h"

#include <utility>

#include "agent/core/result_outcome.h"
#include "agent/core/tool_unit.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

constexpr const char* kIdKey = "id";
constexpr const char* kNameKey = "name";
constexpr const char* kTransportIdKey = "transportToolCallId";
constexpr const char* kEmittedArgumentsKey = "emittedArguments";
constexpr const char* kWireKindKey = "wireKind";

std::string take_text(Json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end()) return {};
  std::string text = found->is_string() ? std::move(found->get_ref<std::string&>()) : std::string();
  object.erase(found);
  return text;
}

}  // namespace

// The first family of the wire kind the registry was handed decides.
std::shared_ptr<const ToolAnswer> read_in_tool_answer(const ToolResult& result) {
  for (const ToolFamily* family : installed_tool_families()) {
    if (family->labels.wire_kind != result.wire_kind) continue;
    return family->read_in_answer ? family->read_in_answer(result) : nullptr;
  }
  return nullptr;
}

bool ToolResult::operator==(const ToolResult& other) const {
  return id == other.id && name == other.name && transport_tool_call_id == other.transport_tool_call_id &&
         emitted_arguments == other.emitted_arguments && wire_kind == other.wire_kind && body == other.body &&
         seats == other.seats && confirmation == other.confirmation && handoff == other.handoff;
}

const Json* ToolResult::member(std::string_view key) const {
  if (!body.is_object()) return nullptr;
  auto found = body.find(key);
  return found == body.end() ? nullptr : &*found;
}

std::string ToolResult::text(std::string_view key) const {
  const Json* value = member(key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

bool ToolResult::has_error() const {
  // As result_outcome reads the error, without reading the rest of the members of a result read in.
  if (answer) {
    const ResultOutcome* outcome = answer_as<ResultOutcome>();
    return outcome != nullptr && !outcome->error.empty();
  }
  return !trim_white_space(text("error")).empty();
}

std::span<const records::DepositBlock> result_deferred_blocks(const ToolResult& result) {
  if (!result.seats) return {};
  return result.seats->deferred_blocks;
}

std::span<const records::DepositBlock> result_file_blocks(const ToolResult& result) {
  if (!result.confirmation) return {};
  return result.confirmation->file_blocks;
}

std::span<const Json> result_handoff_blocks(const ToolResult& result) {
  if (!result.handoff) return {};
  return result.handoff->blocks;
}

ToolResult tool_result_head(const ToolCall& call, std::string wire_kind) {
  ToolResult result;
  result.id = call.id;
  result.name = call.name;
  result.transport_tool_call_id = call.transport_tool_call_id;
  result.emitted_arguments = call.arguments;
  result.wire_kind = std::move(wire_kind);
  return result;
}

Json tool_result_json(const ToolResult& result) {
  Json out = result.body.is_object() ? result.body : Json::object();
  if (result.confirmation) write_write_confirmation(*result.confirmation, out);
  if (result.seats) write_result_seats(*result.seats, out);
  if (result.handoff) write_handoff_deposit(*result.handoff, out);
  out[kIdKey] = result.id;
  out[kNameKey] = result.name;
  out[kTransportIdKey] = result.transport_tool_call_id;
  out[kEmittedArgumentsKey] = result.emitted_arguments;
  out[kWireKindKey] = result.wire_kind;
  return out;
}

std::vector<Json> tool_results_json(std::span<const ToolResult> results) {
  std::vector<Json> out;
  out.reserve(results.size());
  for (const ToolResult& result : results) out.push_back(tool_result_json(result));
  return out;
}

ToolResult tool_result_from_json(Json object) {
  ToolResult result;
  if (!object.is_object()) return result;
  result.id = take_text(object, kIdKey);
  result.name = take_text(object, kNameKey);
  result.transport_tool_call_id = take_text(object, kTransportIdKey);
  result.wire_kind = take_text(object, kWireKindKey);
  if (auto found = object.find(kEmittedArgumentsKey); found != object.end()) {
    result.emitted_arguments = std::move(*found);
    object.erase(found);
  }
  result.body = std::move(object);
  result.answer = read_in_tool_answer(result);
  // Its tool answered of all its members; what the round gave it is then held as the round holds it.
  result.seats = take_result_seats(result.body);
  result.confirmation = take_write_confirmation(result.body);
  result.handoff = take_handoff_deposit(result.body);
  return result;
}

std::vector<ToolResult> tool_results_from_json(std::vector<Json> objects) {
  std::vector<ToolResult> results;
  results.reserve(objects.size());
  for (Json& object : objects) results.push_back(tool_result_from_json(std::move(object)));
  return results;
}

}  // namespace quorvex::tools
