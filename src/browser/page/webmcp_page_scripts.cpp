#include "browser/page/webmcp_page_scripts.h"

#include "support/json.h"

namespace quorvex::browser {
namespace {

constexpr std::string_view kFindContext = R"JS(
  const context = document.modelContext || navigator.modelContext;
  const listTools = async () => {
    if (!context) return [];
    let tools = context.tools;
    if (tools === undefined && typeof context.listTools === 'function') tools = await context.listTools();
    if (tools === undefined && typeof context.getTools === 'function') tools = await context.getTools();
    if (tools instanceof Map) tools = [...tools.values()];
    if (tools && !Array.isArray(tools) && typeof tools === 'object') tools = Object.values(tools);
    return Array.isArray(tools) ? tools : [];
  };
)JS";

std::string quoted_js(std::string_view text) {
  auto quoted = to_json_text(Json(std::string(text)));
  return quoted.ok() ? *quoted : "\"\"";
}

}  // namespace

std::string webmcp_list_expression(int wait_ms) {
  return "(async () => {" + std::string(kFindContext) + R"JS(
  const listed = (async () => {
    const tools = await listTools();
    return tools.filter(t => t && typeof t === 'object').map(t => ({
      name: typeof t.name === 'string' ? t.name : '',
      description: typeof t.description === 'string' ? t.description : '',
      inputSchema: t.inputSchema === undefined ? undefined : JSON.parse(JSON.stringify(t.inputSchema)),
    }));
  })().catch(() => []);
  const late = new Promise(resolve => setTimeout(() => resolve([]), )JS" +
         std::to_string(wait_ms) + R"JS());
  return await Promise.race([listed, late]);
})())JS";
}

std::string webmcp_execute_expression(std::string_view tool_name, std::string_view arguments_json) {
  return "(async () => {" + std::string(kFindContext) + "  const name = " + quoted_js(tool_name) +
         ";\n  const args = " + std::string(arguments_json) + R"JS(;
  try {
    if (!context) return {ok: false, error: 'The page registers no WebMCP tools.'};
    let value;
    if (typeof context.executeTool === 'function') {
      value = await context.executeTool(name, args);
    } else if (typeof context.callTool === 'function') {
      value = await context.callTool(name, args);
    } else {
      const tool = (await listTools()).find(t => t && t.name === name);
      if (!tool || typeof tool.execute !== 'function') return {ok: false, error: 'No WebMCP tool named ' + name + '.'};
      value = await tool.execute(args);
    }
    return {ok: true, result: value === undefined ? null : JSON.parse(JSON.stringify(value))};
  } catch (error) {
    return {ok: false, error: String(error && error.message || error)};
  }
})())JS";
}

}  // namespace quorvex::browser
