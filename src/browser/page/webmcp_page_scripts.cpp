#include "browser/page/webmcp_page_scripts.h"

#include "support/json.h"

namespace quorvex::browser {
namespace {

// The bridge's own object on the page's window: {failures: Map of tool name -> what it last threw,
// browser and supplied: the getTools and executeTool of the browser's interface and of the one the
// bridge supplies (supplied.context), as they were before the page's scripts ran}.
constexpr std::string_view kBridge = R"JS(
(() => {
  const key = Symbol.for('quorvex.webmcp');
  if (!window.isSecureContext || Object.prototype.hasOwnProperty.call(window, key)) return;
  const failures = new Map();
  const bridge = {failures};
  Object.defineProperty(window, key, {value: bridge});
  const messageOf = error => String(error && error.message || error);
  const keepingFailures = (name, execute) => async function (...args) {
    try {
      return await execute.apply(this, args);
    } catch (error) {
      failures.set(name, messageOf(error));
      throw error;
    }
  };

  if (typeof ModelContext === 'function' && typeof ModelContext.prototype.registerTool === 'function') {
    bridge.browser = {getTools: ModelContext.prototype.getTools, executeTool: ModelContext.prototype.executeTool};
    const register = ModelContext.prototype.registerTool;
    Object.defineProperty(ModelContext.prototype, 'registerTool', {
      configurable: true, writable: true,
      value: function registerTool(tool, ...rest) {
        if (tool && typeof tool === 'object' && typeof tool.execute === 'function') {
          const kept = Object.create(tool);
          kept.execute = keepingFailures(String(tool.name), tool.execute);
          tool = kept;
        }
        return register.call(this, tool, ...rest);
      },
    });
  }

  if ('modelContext' in navigator) return;
  const tools = new Map();     // name -> the page's tool
  const provided = new Set();  // the names the last provideContext gave
  const client = {requestUserInteraction: async () => { throw new Error('The agent browser cannot ask the user.'); }};
  const add = tool => {
    if (!tool || typeof tool !== 'object') throw new TypeError('A WebMCP tool must be an object.');
    const name = tool.name;
    if (typeof name !== 'string' || name === '') throw new TypeError('A WebMCP tool needs a name.');
    if (typeof tool.execute !== 'function') throw new TypeError('The WebMCP tool ' + name + ' has no execute function.');
    if (tools.has(name)) throw new Error('A WebMCP tool named ' + name + ' is registered already.');
    tools.set(name, tool);
    return name;
  };
  const remove = name => { tools.delete(name); provided.delete(name); };
  const context = {
    provideContext(options) {
      for (const name of provided) tools.delete(name);
      provided.clear();
      for (const tool of (options && options.tools) || []) provided.add(add(tool));
    },
    registerTool(tool, options) {
      const name = add(tool);
      const signal = options && options.signal;
      if (signal && typeof signal.addEventListener === 'function') {
        signal.addEventListener('abort', () => { if (tools.get(name) === tool) remove(name); }, {once: true});
      }
      return Promise.resolve();
    },
    unregisterTool(name) { remove(String(name)); },
    clearContext() { tools.clear(); provided.clear(); },
    async getTools() {
      return [...tools.values()].map(tool => ({
        name: tool.name,
        description: typeof tool.description === 'string' ? tool.description : '',
        inputSchema: tool.inputSchema,
      }));
    },
    async executeTool(tool, input) {
      const name = typeof tool === 'string' ? tool : tool && tool.name;
      const found = tools.get(name);
      if (!found) throw new Error('No WebMCP tool named ' + name + '.');
      const value = await found.execute(input === undefined ? {} : input, client);
      if (value === undefined) return null;
      return typeof value === 'string' ? value : JSON.stringify(value);
    },
  };
  bridge.supplied = {context, getTools: context.getTools, executeTool: context.executeTool};
  Object.defineProperty(navigator, 'modelContext', {value: context, configurable: true, writable: true});
})();
)JS";

// Finds the page's tools: `listTools()` gives [{context, tool, road}] over every context the page
// has, a name listed once (the document's first). `road` is set for a tool registered on the
// browser's interface or the supplied one, read and run as that interface was when the page
// started; other tools (a page's own object, or what a page's script added to one of those) are run
// by name.
constexpr std::string_view kFindTools = R"JS(
  const key = Symbol.for('quorvex.webmcp');
  const bridge = Object.prototype.hasOwnProperty.call(window, key) ? window[key] : undefined;
  const contexts = [];
  for (const context of [document.modelContext, navigator.modelContext]) {
    if (context && typeof context === 'object' && !contexts.includes(context)) contexts.push(context);
  }
  const jsonOrText = text => { try { return JSON.parse(text); } catch { return text; } };
  const registeredRoad = context => {
    if (typeof ModelContext === 'function' && context instanceof ModelContext) {
      return bridge && bridge.browser ||
          {getTools: ModelContext.prototype.getTools, executeTool: ModelContext.prototype.executeTool};
    }
    return bridge && bridge.supplied && bridge.supplied.context === context ? bridge.supplied : undefined;
  };
  const pageTools = async (context, readsGetTools) => {
    let tools = context.tools;
    if (tools === undefined && typeof context.listTools === 'function') tools = await context.listTools();
    if (tools === undefined && readsGetTools && typeof context.getTools === 'function') tools = await context.getTools();
    if (tools instanceof Map) tools = [...tools.values()];
    if (tools && !Array.isArray(tools) && typeof tools === 'object') tools = Object.values(tools);
    return Array.isArray(tools) ? tools : [];
  };
  const listTools = async () => {
    const listed = [];
    for (const context of contexts) {
      const road = registeredRoad(context);
      const found = [];
      if (road) {
        try { for (const tool of await road.getTools.call(context)) found.push({context, tool, road}); } catch {}
      }
      try { for (const tool of await pageTools(context, !road)) found.push({context, tool}); } catch {}
      for (const each of found) {
        if (!each.tool || typeof each.tool !== 'object' || listed.some(seen => seen.tool.name === each.tool.name)) continue;
        listed.push(each);
      }
    }
    return listed;
  };
)JS";

std::string quoted_js(std::string_view text) {
  auto quoted = to_json_text(Json(std::string(text)));
  return quoted.ok() ? *quoted : "\"\"";
}

}  // namespace

std::string_view webmcp_bridge_script() { return kBridge; }

std::string webmcp_list_expression(int wait_ms) {
  return "(async () => {" + std::string(kFindTools) + R"JS(
  const listed = (async () => {
    const tools = await listTools();
    return tools.map(({tool: t}) => ({
      name: typeof t.name === 'string' ? t.name : '',
      description: typeof t.description === 'string' ? t.description : '',
      inputSchema: t.inputSchema === undefined ? undefined
          : typeof t.inputSchema === 'string' ? jsonOrText(t.inputSchema)
          : JSON.parse(JSON.stringify(t.inputSchema)),
    }));
  })().catch(() => []);
  const late = new Promise(resolve => setTimeout(() => resolve([]), )JS" +
         std::to_string(wait_ms) + R"JS());
  return await Promise.race([listed, late]);
})())JS";
}

std::string webmcp_execute_expression(std::string_view tool_name, std::string_view arguments_json) {
  return "(async () => {" + std::string(kFindTools) + "  const name = " + quoted_js(tool_name) +
         ";\n  const args = " + std::string(arguments_json) + R"JS(;
  try {
    if (contexts.length === 0) return {ok: false, error: 'The page registers no WebMCP tools.'};
    const found = (await listTools()).find(each => each.tool.name === name);
    if (!found) return {ok: false, error: 'No WebMCP tool named ' + name + '.'};
    const {context, tool, road} = found;
    let value;
    if (road) {
      if (bridge) bridge.failures.delete(name);
      let text;
      try {
        text = await road.executeTool.call(context, tool, args);
      } catch (error) {
        const thrown = bridge && bridge.failures.get(name);
        throw thrown !== undefined ? new Error(thrown) : error;
      }
      value = typeof text === 'string' ? jsonOrText(text) : text;
    } else if (typeof context.executeTool === 'function' &&
               context.executeTool !== (registeredRoad(context) || {}).executeTool) {
      value = await context.executeTool(name, args);
    } else if (typeof context.callTool === 'function') {
      value = await context.callTool(name, args);
    } else if (typeof tool.execute === 'function') {
      value = await tool.execute(args);
    } else {
      return {ok: false, error: 'No WebMCP tool named ' + name + '.'};
    }
    return {ok: true, result: value === undefined ? null : JSON.parse(JSON.stringify(value))};
  } catch (error) {
    return {ok: false, error: String(error && error.message || error)};
  }
})())JS";
}

}  // namespace quorvex::browser
