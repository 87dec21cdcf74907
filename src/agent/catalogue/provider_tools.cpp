#include "agent/catalogue/provider_tools.h"

#include <set>

#include "records/record_json.h"
#include "support/text.h"
#include "agent/tools/mcp/mcp_call_input.h"
#include "agent/catalogue/tool_schemas.h"
#include "agent/tools/web_research/web_lookups.h"

namespace quorvex::tools {
namespace {

constexpr std::size_t kListedServerLabels = 3;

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

std::string research_web_description() {
  return "Search the public web in one round. Architecture searches DuckDuckGo for your lookups (up to " +
         std::to_string(kMaxWebLookups) +
         "), opens the top pages, and returns one grounded brief. Use for current facts, docs, "
         "package/tooling "
         "truth, or source-backed writing. Deep multi-file workspace questions use research_codebase, not "
         "this "
         "tool. This tool is research_web.";
}

}  // namespace

std::string mcp_call_description(std::string_view row_description,
                                 std::span<const records::stored::McpServerPayload> servers) {
  std::vector<std::string> labels;
  for (const auto& server : servers) {
    std::string id = trimmed(server.id);
    if (id.empty()) continue;
    std::string name = server.name ? trimmed(*server.name) : std::string();
    labels.push_back(name.empty() ? std::move(id) : std::move(name));
  }
  if (labels.empty()) return std::string(row_description);
  std::string text = "User has available: ";
  const std::size_t shown = std::min(labels.size(), kListedServerLabels);
  for (std::size_t i = 0; i < shown; ++i) text += (i == 0 ? "" : ", ") + labels[i];
  if (labels.size() > kListedServerLabels) text += " +" + std::to_string(labels.size() - kListedServerLabels);
  return text + ". Call discover for full details.";
}

std::optional<Json> build_provider_tool(const AgentToolSpec& row,
                                        std::span<const records::stored::McpServerPayload> servers) {
  const bool is_mcp_call = row.name == "mcp_call";
  std::optional<Json> parameters =
      is_mcp_call ? std::optional<Json>(mcp_server_id_schema(servers)) : build_tool_schemas(row.name);
  if (!parameters) return std::nullopt;

  std::string description;
  if (is_mcp_call) {
    description = mcp_call_description(row.description, servers);
  } else if (row.name == "research_web") {
    description = research_web_description();
  } else {
    description = std::string(row.description);
  }

  ProviderTool tool;
  tool.function = ProviderFunction{std::string(row.name), std::move(description), std::move(*parameters)};
  return records::to_json_value(tool);
}

namespace {

// The tool object of every registry row but `mcp_call` (whose object names the configured servers) depends on
// the row alone, and every request offers them again: they are built once, in registry order.
const std::vector<std::optional<Json>>& fixed_provider_tools() {
  static const std::vector<std::optional<Json>> built = [] {
    std::vector<std::optional<Json>> tools;
    for (const AgentToolSpec& row : agent_tool_registry()) {
      tools.push_back(row.name == "mcp_call" ? std::nullopt : build_provider_tool(row, {}));
    }
    return tools;
  }();
  return built;
}

}  // namespace

std::vector<Json> build_provider_tool_list(std::span<const std::string> offered_names,
                                           std::span<const records::stored::McpServerPayload> servers) {
  const std::set<std::string, std::less<>> offered(offered_names.begin(), offered_names.end());
  const std::vector<std::optional<Json>>& fixed = fixed_provider_tools();
  std::vector<Json> tools;
  std::size_t at = 0;
  for (const AgentToolSpec& row : agent_tool_registry()) {
    const std::optional<Json>& kept = fixed[at++];
    if (!offered.contains(row.name)) continue;
    if (row.name == "mcp_call") {
      if (auto tool = build_provider_tool(row, servers)) tools.push_back(std::move(*tool));
    } else if (kept) {
      tools.push_back(*kept);
    }
  }
  return tools;
}

}  // namespace quorvex::tools
