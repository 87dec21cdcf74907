// The argument schemas the model reads: exact texts of several, and the shape rules all 22 follow.

#include "agent/catalogue/tool_schemas.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "records/stored/mcp_records.h"
#include "support/json.h"
#include "agent/tools/mcp/mcp_call_input.h"

namespace quorvex::tools {
namespace {

const std::vector<std::string> kWireNames{"workspace_read_files",
                                          "workspace_query",
                                          "terminal_run",
                                          "terminal_send",
                                          "terminal_stop",
                                          "browser_inspect_page",
                                          "browser_interact",
                                          "browser_view",
                                          "browser_nav",
                                          "browser_webmcp",
                                          "research_codebase",
                                          "glimmerod_analyze",
                                          "research_web",
                                          "files_create_new",
                                          "files_make_edits",
                                          "files_prepend_or_append_to_exact_match_text",
                                          "skill_use",
                                          "user_explain_with_whiteboard",
                                          "user_ask_question",
                                          "mcp_call",
                                          "user_snippets_stash",
                                          "user_snippets_search"};

std::string text_of(const Json& value) {
  auto text = to_json_text(value);
  return text.ok() ? *text : "<" + text.error() + ">";
}

Json schema(const std::string& name) {
  auto built = build_tool_schemas(name);
  EXPECT_TRUE(built.has_value()) << name;
  return built.value_or(Json());
}

// Checks the shape rules on an object schema and on every property schema beneath it.
void expect_object_shape(const Json& object, const std::string& where) {
  EXPECT_EQ(object.value("type", ""), "object") << where;
  EXPECT_EQ(object.at("additionalProperties"), false) << where;
  ASSERT_TRUE(object.at("properties").is_object()) << where;
  std::set<std::string> allowed{"type", "additionalProperties", "properties", "required"};
  for (const auto& [key, value] : object.items())
    EXPECT_TRUE(allowed.contains(key)) << where << " has " << key;
  if (object.contains("required")) {
    ASSERT_FALSE(object["required"].empty()) << where;
    for (const Json& name : object["required"])
      EXPECT_TRUE(object["properties"].contains(name)) << where << name;
  }
  for (const auto& [name, property] : object["properties"].items()) {
    const std::string at = where + "." + name;
    EXPECT_TRUE(property.contains("description") && property["description"].is_string()) << at;
    EXPECT_FALSE(property.contains("default")) << at;
    const std::string type = property.value("type", "");
    static const std::set<std::string> kTypes{"object", "array", "string", "boolean", "integer", "number"};
    EXPECT_TRUE(kTypes.contains(type)) << at << " " << type;
    if (type == "object") {
      EXPECT_EQ(property.at("additionalProperties"), true) << at;
      EXPECT_FALSE(property.contains("properties")) << at;
    }
    if (type == "array") {
      const Json& items = property.at("items");
      if (items.value("type", "") == "string") {
        EXPECT_EQ(items, Json({{"type", "string"}})) << at;
      } else {
        expect_object_shape(items, at + "[]");
      }
    }
    for (const char* limit : {"minItems", "maxItems", "minimum", "maximum"}) {
      if (property.contains(limit)) {
        EXPECT_TRUE(property[limit].is_number_unsigned()) << at << limit;
      }
    }
  }
}

TEST(ToolSchemas, EveryWireNameHasASchemaOfTheSharedShape) {
  for (const std::string& name : kWireNames) expect_object_shape(schema(name), name);
}

TEST(ToolSchemas, OnlyExactWireNamesAreKnown) {
  const char* unknown[] = {"workspace.read_files",
                           "Workspace_read_files",
                           "workspace_read_files ",
                           "",
                           " workspace_query",
                           "read_file",
                           "mcp.call",
                           "MCP_CALL"};
  for (const char* name : unknown) EXPECT_FALSE(build_tool_schemas(name).has_value()) << "'" << name << "'";
}

TEST(ToolSchemas, SerialisedTextsAreExact) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"workspace_read_files",
       R"({"additionalProperties":false,"properties":{"paths":{"description":"Exact workspace-root file paths to read together in this call.","items":{"type":"string"},"maxItems":8,"minItems":1,"type":"array"}},"required":["paths"],"type":"object"})"},
      {"glimmerod_analyze", R"({"additionalProperties":false,"properties":{},"type":"object"})"},
      {"terminal_stop",
       R"({"additionalProperties":false,"properties":{"session_id":{"description":"Optional TERMINAL STATUS board slot when two or more sessions are live. Omit when only one is live — architecture targets it.","type":"string"}},"type":"object"})"},
      {"browser_webmcp",
       R"({"additionalProperties":false,"properties":{"arguments":{"additionalProperties":true,"description":"JSON arguments matching that tool's input schema. Pass {} when the tool takes none.","type":"object"},"tool":{"description":"Exact WebMCP tool name from the live browser section.","type":"string"}},"required":["tool","arguments"],"type":"object"})"},
      {"browser_nav",
       R"({"additionalProperties":false,"properties":{"action":{"description":"read_url = read current URL + title; go_back / go_forward = history.back() / history.forward().","enum":["read_url","go_back","go_forward"],"type":"string"}},"required":["action"],"type":"object"})"},
      {"files_make_edits",
       R"({"additionalProperties":false,"properties":{"edits":{"description":"Edit triples, applied in order. Same keys on every item.","items":{"additionalProperties":false,"properties":{"exact_text_to_replace":{"description":"Use the smallest unique span to change.","type":"string"},"occurrence":{"description":"Omit when the span is unique. 1-based match index when several matches exist. all = every match.","type":"string"},"path":{"description":"Workspace path from the tool result lane. Omit when only one file is seated — architecture targets it.","type":"string"},"replacement_text":{"description":"Replacement text. Use \"\" to delete the matched span.","type":"string"}},"required":["exact_text_to_replace","replacement_text"],"type":"object"},"type":"array"},"previous_file_reads_no_longer_needed":{"description":"Optional. Prior workspace_read_files paths that this edit makes unnecessary. Architecture drops those FILE seats on the rewake. Omit or [] to keep them.","items":{"type":"string"},"type":"array"}},"required":["edits"],"type":"object"})"},
      {"research_web",
       R"({"additionalProperties":false,"properties":{"allowed_domains":{"description":"Optional domains to restrict results to.","items":{"type":"string"},"type":"array"},"excluded_domains":{"description":"Optional domains to exclude.","items":{"type":"string"},"type":"array"},"queries":{"description":"Public web lookups to research together in one round (max 4).","items":{"type":"string"},"maxItems":4,"minItems":1,"type":"array"}},"required":["queries"],"type":"object"})"},
      {"user_snippets_search",
       R"({"additionalProperties":false,"properties":{"id":{"description":"Exact snippet id — returns full content.","type":"string"},"limit":{"description":"Max text-search results (1–50). Default 20.","type":"number"},"query":{"description":"Search content and note. Ignored when id is set.","type":"string"}},"type":"object"})"},
      {"mcp_call",
       R"({"additionalProperties":false,"properties":{"arguments":{"additionalProperties":true,"description":"JSON arguments object for the selected MCP tool. Pass {} when it takes none.","type":"object"},"server":{"description":"Configured MCP server id.","type":"string"},"tool":{"description":"Exact tool name from that server's catalog, or \"discover\" to list tools on the given server id.","type":"string"}},"required":["server","tool","arguments"],"type":"object"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(schema(c.name)), c.text) << c.name;
}

TEST(ToolSchemas, RequiredNamesKeepTheirOrder) {
  struct Case {
    const char* name;
    Json required;
  };
  const Case cases[] = {
      {"files_create_new", {"path", "content"}},
      {"files_prepend_or_append_to_exact_match_text", {"exact_text", "text", "prepend_or_append"}},
      {"terminal_run", {"command", "purpose"}},
      {"browser_interact", {"action", "target"}},
      {"user_ask_question", {"questions"}},
      {"mcp_call", {"server", "tool", "arguments"}},
  };
  for (const Case& c : cases) EXPECT_EQ(schema(c.name)["required"], c.required) << c.name;
  for (const char* none : {"terminal_stop", "glimmerod_analyze", "user_snippets_search"}) {
    EXPECT_FALSE(schema(none).contains("required")) << none;
  }
}

TEST(ToolSchemas, LimitsAndTypesOfTheConditionalProperties) {
  const Json view = schema("browser_view");
  EXPECT_EQ(view["properties"].size(), 6u);
  EXPECT_EQ(view["properties"]["amount_px"]["type"], "integer");
  EXPECT_EQ(view["properties"]["delay_seconds"]["type"], "number");
  EXPECT_EQ(view["properties"]["seconds"]["type"], "number");
  EXPECT_EQ(text_of(view).find("minimum"), std::string::npos);
  EXPECT_EQ(text_of(view).find("maximum"), std::string::npos);

  const Json ask = schema("user_ask_question");
  const Json& questions = ask["properties"]["questions"];
  EXPECT_EQ(questions["minItems"], 1);
  EXPECT_FALSE(questions.contains("maxItems"));
  const Json& options = questions["items"]["properties"]["options"];
  EXPECT_EQ(options["minItems"], 2);
  EXPECT_FALSE(options.contains("maxItems"));
  EXPECT_EQ(options["items"]["required"], Json({"id", "label"}));

  const Json whiteboard = schema("user_explain_with_whiteboard");
  const Json& scenes = whiteboard["properties"]["scenes"];
  EXPECT_EQ(scenes["minItems"], 1);
  EXPECT_EQ(scenes["maxItems"], 8);
  const Json& scene = scenes["items"]["properties"];
  EXPECT_EQ(scene["order"]["minimum"], 1);
  EXPECT_EQ(scene["order"]["maximum"], 8);
  EXPECT_EQ(scene["heroCaptionPlacement"]["enum"], Json({"below", "above", "left", "right"}));
  EXPECT_EQ(scene["mode"]["enum"], Json({"object", "diagram"}));
  EXPECT_EQ(scenes["items"]["required"], Json({"scene"}));

  EXPECT_EQ(schema("terminal_send")["properties"]["session_id"],
            schema("terminal_stop")["properties"]["session_id"]);
  EXPECT_EQ(schema("files_prepend_or_append_to_exact_match_text")["properties"]["occurrence"]["type"],
            "string");
}

TEST(ToolSchemas, EachCallBuildsANewValue) {
  Json first = schema("workspace_query");
  first["properties"].clear();
  EXPECT_EQ(schema("workspace_query")["properties"].size(), 2u);
}

records::stored::McpServerPayload schema_server(std::string id, std::optional<std::string> name = std::nullopt) {
  records::stored::McpServerPayload payload;
  payload.id = std::move(id);
  payload.name = std::move(name);
  return payload;
}

TEST(McpServerIdSchema, ListsUsableIdsTrimmedInOrderWithoutRepeats) {
  struct Case {
    std::vector<records::stored::McpServerPayload> servers;
    Json enumerated;  // null: no enum
    std::string description;
  };
  const Case cases[] = {
      {{schema_server(" github "), schema_server("linear"), schema_server("github"), schema_server("  \u3000"), schema_server("notion")},
       {"github", "linear", "notion"},
       "Configured MCP server id. One of: github, linear, notion."},
      {{schema_server("Docs"), schema_server("docs")}, {"Docs", "docs"}, "Configured MCP server id. One of: Docs, docs."},
      {{}, nullptr, "Configured MCP server id."},
      {{schema_server(""), schema_server("   ")}, nullptr, "Configured MCP server id."},
      {{schema_server("solo", "Named Solo")}, {"solo"}, "Configured MCP server id. One of: solo."},
  };
  for (const Case& c : cases) {
    const Json built = mcp_server_id_schema(c.servers);
    const Json& property = built["properties"]["server"];
    EXPECT_EQ(property["description"], c.description);
    EXPECT_EQ(property["type"], "string");
    if (c.enumerated.is_null()) {
      EXPECT_FALSE(property.contains("enum")) << c.description;
    } else {
      EXPECT_EQ(property["enum"], c.enumerated);
    }
    EXPECT_EQ(built["required"], Json({"server", "tool", "arguments"}));
    EXPECT_EQ(built["properties"]["arguments"]["additionalProperties"], true);
  }
}

TEST(McpServerIdSchema, TheWholeSchemaIsExact) {
  const std::vector<records::stored::McpServerPayload> servers{schema_server(" b "), schema_server("a")};
  EXPECT_EQ(mcp_server_id_schema(servers).dump(),
            R"({"additionalProperties":false,"properties":{"arguments":{"additionalProperties":true,)"
            R"("description":"JSON arguments object for the selected MCP tool. Pass {} when it takes none.",)"
            R"("type":"object"},"server":{"description":"Configured MCP server id. One of: b, a.","enum":["b","a"],)"
            R"("type":"string"},"tool":{"description":"Exact tool name from that server's catalog, or \"discover\" )"
            R"(to list tools on the given server id.","type":"string"}},"required":["server","tool","arguments"],)"
            R"("type":"object"})");
  EXPECT_EQ(mcp_server_id_schema({}).dump(),
            R"({"additionalProperties":false,"properties":{"arguments":{"additionalProperties":true,)"
            R"("description":"JSON arguments object for the selected MCP tool. Pass {} when it takes none.",)"
            R"("type":"object"},"server":{"description":"Configured MCP server id.","type":"string"},)"
            R"("tool":{"description":"Exact tool name from that server's catalog, or \"discover\" )"
            R"(to list tools on the given server id.","type":"string"}},"required":["server","tool","arguments"],)"
            R"("type":"object"})");
}

}  // namespace
}  // namespace quorvex::tools
