#include "records/stored/mcp_records.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::records::stored {
namespace {

template <class R>
std::string mcp_error_of(const Result<R>& result) {
  return result.ok() ? "<ok>" : result.error();
}

TEST(McpToolInfo, ReadsBothForms) {
  auto tool = read_mcp_tool_info(Json{{"name", "read"}, {"description", ""}, {"extra", 1}});
  ASSERT_TRUE(tool.ok());
  EXPECT_EQ(tool->name, "read");
  EXPECT_EQ(tool->description, "");
  EXPECT_EQ(read_mcp_tool_info(Json::array({"r", "d"}))->description, "d");

  struct Case {
    Json value;
    const char* error;
  } cases[] = {
      {Json{{"name", "r"}}, "missing field `description`"},
      {Json::object(), "missing field `name`"},
      {Json{{"name", "r"}, {"description", nullptr}}, "invalid type: null, expected a string"},
      {Json::array({"r"}), "invalid length 1, expected struct McpToolInfo with 2 elements"},
      {Json::array({"r", "d", "x"}), "invalid length 3, expected fewer elements in array"},
      {"r", "invalid type: string \"r\", expected struct McpToolInfo"},
  };
  for (const auto& c : cases) EXPECT_EQ(mcp_error_of(read_mcp_tool_info(c.value)), c.error) << c.value.dump();
}

TEST(McpServerPayload, OnlyIdGivesEmptyServer) {
  for (const Json& value : {Json{{"id", "fs"}}, Json::array({"fs", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}),
                            Json{{"id", "fs"}, {"args", nullptr}, {"env", nullptr}}}) {
    auto server = read_mcp_server_payload(value);
    ASSERT_TRUE(server.ok()) << value.dump();
    EXPECT_EQ(server->id, "fs");
    EXPECT_FALSE(server->name || server->transport || server->command || server->args || server->url || server->env);
    EXPECT_TRUE(server->tools.empty());
  }
}

TEST(McpServerPayload, KeepsFieldsAsGiven) {
  auto server = read_mcp_server_payload(Json{{"id", "  "},
                                             {"transport", " HTTP "},
                                             {"url", ""},
                                             {"command", "npx"},
                                             {"args", {"-y", "a b"}},
                                             {"env", {{"PORT", 8080}, {" ", "x"}, {"A", "x"}}},
                                             {"tools", Json::array({Json::array({"r", "d"})})}});
  ASSERT_TRUE(server.ok()) << server.error();
  EXPECT_EQ(server->id, "  ");
  EXPECT_EQ(server->transport, " HTTP ");
  EXPECT_EQ(server->url, "");
  EXPECT_EQ(*server->args, (std::vector<std::string>{"-y", "a b"}));
  ASSERT_EQ(server->env->size(), 3u);
  EXPECT_EQ(server->env->at("PORT"), Json(8080));
  EXPECT_EQ(server->env->begin()->first, " ");  // byte order
  ASSERT_EQ(server->tools.size(), 1u);
  EXPECT_EQ(server->tools[0].name, "r");
}

TEST(McpServerPayload, ErrorTexts) {
  struct Case {
    Json value;
    const char* error;
  } cases[] = {
      {Json{{"name", "n"}}, "missing field `id`"},
      {Json{{"id", "fs"}, {"tools", nullptr}}, "invalid type: null, expected a sequence"},
      {Json{{"id", "fs"}, {"env", Json::array()}}, "invalid type: sequence, expected a map"},
      {Json{{"id", "fs"}, {"args", Json::array({1})}}, "invalid type: integer `1`, expected a string"},
      {Json{{"id", "fs"}, {"tools", Json::array({"r"})}}, "invalid type: string \"r\", expected struct McpToolInfo"},
      {Json{{"id", "fs"}, {"tools", Json::array({Json{{"name", "r"}}})}}, "missing field `description`"},
      {Json::array({"fs"}), "invalid length 1, expected struct McpServerPayload with 8 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(mcp_error_of(read_mcp_server_payload(c.value)), c.error) << c.value.dump();
}

TEST(McpServerPayload, OriginIsSetByTheCallerNotTheJson) {
  const Json value{{"id", "fs"}, {"command", "sh"}, {"origin", "local_window"}};
  EXPECT_EQ(read_mcp_server_payload(value)->origin, McpServerOrigin::kRemoteGateway);
  EXPECT_EQ(read_mcp_server_payload(value, McpServerOrigin::kLocalWindow)->origin, McpServerOrigin::kLocalWindow);
  EXPECT_EQ(read_mcp_server_payload(value, McpServerOrigin::kRemoteGateway)->origin, McpServerOrigin::kRemoteGateway);
}

std::vector<std::string> ids_of(const std::vector<McpServerPayload>& servers) {
  std::vector<std::string> ids;
  for (const auto& server : servers) ids.push_back(server.id);
  return ids;
}

TEST(CollectTurnMcpServers, SearchesSpellingsAndSkipsBadEntries) {
  const Json list = Json::array({Json{{"id", "a"}}, Json{{"id", "b"}, {"tools", nullptr}}, Json{{"id", " \t"}}, 5,
                                 Json{{"id", "c"}}, Json{{"id", "a"}}});
  struct Case {
    Json settings;
    std::vector<std::string> ids;
  } cases[] = {
      {Json{{"wakeToolPrefs", {{"mcpServers", list}}}}, {"a", "c", "a"}},
      {Json{{"wake_tool_prefs", {{"mcp_servers", list}}}}, {"a", "c", "a"}},
      {Json{{"wakeToolPrefs", {{"mcpServers", Json::object()}, {"mcp_servers", list}}}}, {}},
      {Json{{"wakeToolPrefs", nullptr}, {"wake_tool_prefs", {{"mcpServers", list}}}}, {}},
      {Json{{"wakeToolPrefs", {{"mcp_servers", Json::array({Json{{"id", "x"}}})}}}}, {"x"}},
      {Json::object(), {}},
      {nullptr, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ids_of(collect_turn_mcp_servers(c.settings, McpServerOrigin::kLocalWindow)), c.ids) << c.settings.dump();
  }
  auto remote = collect_turn_mcp_servers(cases[0].settings, McpServerOrigin::kRemoteGateway);
  ASSERT_FALSE(remote.empty());
  for (const auto& server : remote) EXPECT_EQ(server.origin, McpServerOrigin::kRemoteGateway);
}

TEST(McpSetupRunInput, AllFieldsOptional) {
  auto empty = read_mcp_setup_run_input(Json::object());
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty->openapi_url || empty->description || empty->llm_model);

  auto named = read_mcp_setup_run_input(Json{{"name", "w1"}, {"openapiUrl", nullptr}, {"description", ""}});
  ASSERT_TRUE(named.ok());
  EXPECT_EQ(named->name, "w1");
  EXPECT_FALSE(named->openapi_url);
  EXPECT_EQ(named->description, "");

  Json ten_nulls = Json::array();
  for (int i = 0; i < 10; ++i) ten_nulls.push_back(nullptr);
  EXPECT_TRUE(read_mcp_setup_run_input(ten_nulls).ok());

  struct Case {
    Json value;
    const char* error;
  } cases[] = {
      {Json{{"id", 5}}, "invalid type: integer `5`, expected a string"},
      {Json{{"name", 5}}, "invalid type: integer `5`, expected a string"},
      {Json::array({"u"}), "invalid length 1, expected struct McpSetupRunInput with 10 elements"},
      {Json{{"llm_base_url", 5}}, "<ok>"},
  };
  for (const auto& c : cases) EXPECT_EQ(mcp_error_of(read_mcp_setup_run_input(c.value)), c.error) << c.value.dump();
}

}  // namespace
}  // namespace quorvex::records::stored
