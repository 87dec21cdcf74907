#include "agent/catalogue/provider_tools.h"

#include <set>

#include "agent/catalogue/tool_schemas.h"
#include "agent/tools/agent_tool_list.h"
#include "records/record_json.h"

namespace quorvex::tools {
namespace {

// A tool whose offer names the configured servers is built afresh for every request.
bool names_servers(const ToolDeclaration& tool) {
  return tool.schema_for_servers != nullptr && tool.description_for_servers != nullptr;
}

bool names_servers(std::string_view wire_name) {
  const ToolDeclaration* tool = find_tool_declaration(wire_name);
  return tool != nullptr && names_servers(*tool);
}

// One offered tool as the provider takes it.
struct ProviderFunction {
  std::string name;
  std::string description;
  Json parameters;
};

struct ProviderTool {
  std::string type = "function";
  ProviderFunction function;
};

const records::RecordDescription<ProviderFunction>& describe(records::Tag<ProviderFunction>) {
  using R = ProviderFunction;
  static const auto description = records::RecordDescription<R>("ProviderFunction")
                                      .required("name", &R::name)
                                      .required("description", &R::description)
                                      .required("parameters", &R::parameters);
  return description;
}

const records::RecordDescription<ProviderTool>& describe(records::Tag<ProviderTool>) {
  using R = ProviderTool;
  static const auto description =
      records::RecordDescription<R>("ProviderTool").required("type", &R::type).required("function", &R::function);
  return description;
}

}  // namespace

std::optional<Json> build_provider_tool(const AgentToolSpec& row,
                                        std::span<const records::stored::McpServerPayload> servers) {
  const ToolDeclaration* declared = find_tool_declaration(row.name);
  if (declared == nullptr) return std::nullopt;
  const bool servers_named = names_servers(*declared);
  std::optional<Json> parameters =
      servers_named ? std::optional<Json>(declared->schema_for_servers(servers)) : build_tool_schemas(row.name);
  if (!parameters) return std::nullopt;

  std::string description;
  if (servers_named) {
    description = declared->description_for_servers(row.description, servers);
  } else if (declared->offered_description != nullptr) {
    description = declared->offered_description();
  } else {
    description = std::string(row.description);
  }

  ProviderTool tool;
  tool.function = ProviderFunction{std::string(row.name), std::move(description), std::move(*parameters)};
  return records::to_json_value(tool);
}

namespace {

// The tool object of every registry row but one whose offer names the configured servers (`mcp_call`) depends
// on the row alone, and every request offers them again: they are built once, in registry order.
const std::vector<std::optional<Json>>& fixed_provider_tools() {
  static const std::vector<std::optional<Json>> built = [] {
    std::vector<std::optional<Json>> tools;
    for (const AgentToolSpec& row : agent_tool_registry()) {
      tools.push_back(names_servers(row.name) ? std::nullopt : build_provider_tool(row, {}));
    }
    return tools;
  }();
  return built;
}

}  // namespace

std::vector<Json> build_provider_tool_list(std::span<const std::string> offered_names,
                                           std::span<const records::stored::McpServerPayload> servers) {
  const std::vector<std::optional<Json>>& fixed = fixed_provider_tools();
  const std::span<const AgentToolSpec> rows = agent_tool_registry();
  std::set<std::string, std::less<>> listed;
  std::vector<Json> tools;
  // In the order the offer lists them (a driven turn's leading tools first), each once.
  for (const std::string& name : offered_names) {
    if (!listed.insert(name).second) continue;
    for (std::size_t at = 0; at < rows.size(); ++at) {
      const AgentToolSpec& row = rows[at];
      if (row.name != name) continue;
      if (names_servers(row.name)) {
        if (auto tool = build_provider_tool(row, servers)) tools.push_back(std::move(*tool));
      } else if (fixed[at]) {
        tools.push_back(*fixed[at]);
      }
      break;
    }
  }
  return tools;
}

}  // namespace quorvex::tools
