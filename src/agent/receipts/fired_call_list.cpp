#include "agent/receipts/fired_call_list.h"

#include "agent/core/tool_wire_text.h"
#include "agent/tools/agent_tool_list.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

Json object_of(std::string_view text) {
  Json parsed = Json::parse(trim_white_space(text), nullptr, false);
  return parsed.is_object() ? parsed : Json::object();
}

// The schema the tool is offered with (its servers left out); none for a name no tool declares.
std::optional<Json> offered_schema(const std::string& name) {
  const ToolDeclaration* tool = find_tool_declaration(name);
  if (tool == nullptr) return std::nullopt;
  if (tool->schema_for_servers != nullptr) return tool->schema_for_servers({});
  if (tool->schema != nullptr) return tool->schema();
  return std::nullopt;
}

// The restated arguments in the tool's own schema: for each of its properties, what the restatement
// says the call ran with, else what the call itself gave; a key the schema does not allow is left out.
std::string in_own_schema(const std::string& name, std::string_view restated, std::string_view own) {
  const std::optional<Json> schema = offered_schema(name);
  if (!schema || !schema->is_object()) return std::string(restated);
  const auto properties = schema->find("properties");
  if (properties == schema->end() || !properties->is_object()) return std::string(restated);
  const Json said = object_of(restated);
  const Json given = object_of(own);
  const auto open = schema->find("additionalProperties");
  const bool closed = open != schema->end() && open->is_boolean() && !open->get<bool>();
  Json arguments = closed ? Json::object() : given;
  for (const auto& [key, value] : given.items()) {
    if (properties->contains(key)) arguments[key] = value;
  }
  for (const auto& [key, value] : said.items()) {
    if (!closed || properties->contains(key)) arguments[key] = value;
  }
  return mint_wire_arguments(arguments);
}

}  // namespace

std::vector<llm::ProviderToolCall> tool_round_call_list(const std::vector<llm::ProviderToolCall>& calls,
                                                        const std::set<std::string>& result_ids,
                                                        const FireReceipt& receipt) {
  std::vector<llm::ProviderToolCall> kept;
  kept.reserve(calls.size());
  for (const llm::ProviderToolCall& call : calls) {
    const auto entry = receipt.find(call.id);
    if (entry == receipt.end() && result_ids.contains(call.id)) continue;
    llm::ProviderToolCall copy = call;
    if (entry != receipt.end()) {
      const FiredToolCall fired = resolve_fired_tool_call(entry->second, call.function.name);
      if (std::string name = trimmed(fired.name); !name.empty()) copy.function.name = std::move(name);
      if (!fired.keep_call_arguments) {
        if (std::string arguments = trimmed(fired.arguments); !arguments.empty())
          copy.function.arguments = in_own_schema(copy.function.name, arguments, call.function.arguments);
      }
    }
    kept.push_back(std::move(copy));
  }
  return kept;
}

}  // namespace quorvex::tools
