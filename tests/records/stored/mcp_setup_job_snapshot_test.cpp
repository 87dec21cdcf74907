#include "records/stored/mcp_setup_job_snapshot.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::records::stored {
namespace {

TEST(McpSetupJobSnapshot, FreshJobWritesEveryKey) {
  McpSetupJobSnapshot fresh;
  fresh.job_dir = "/tmp/job \"1\"";
  std::string out = "prefix:";
  ASSERT_TRUE(write_mcp_setup_job_snapshot(fresh, out).ok());
  EXPECT_EQ(out,
            R"(prefix:{"jobId":"","jobDir":"/tmp/job \"1\"","phase":"queued","error":null,"processAlive":false,)"
            R"("serverPath":null,"mcpDir":null,"authEnvKey":null,"authType":null,"toolCount":null,)"
            R"("blueprintId":null,"blueprintName":null})");
}

TEST(McpSetupJobSnapshot, FailedJobWithValues) {
  McpSetupJobSnapshot failed{"j1", "/d", "failed", "boom\n", true, "/d/mcp/server.js", "/d/mcp", "API_KEY", "bearer",
                             12,   "bp", "Weather"};
  std::string out;
  ASSERT_TRUE(write_mcp_setup_job_snapshot(failed, out).ok());
  EXPECT_EQ(out,
            R"({"jobId":"j1","jobDir":"/d","phase":"failed","error":"boom\n","processAlive":true,)"
            R"("serverPath":"/d/mcp/server.js","mcpDir":"/d/mcp","authEnvKey":"API_KEY","authType":"bearer",)"
            R"("toolCount":12,"blueprintId":"bp","blueprintName":"Weather"})");
}

TEST(McpSetupJobSnapshot, InvalidTextLeavesBufferUntouched) {
  McpSetupJobSnapshot bad;
  bad.job_dir = std::string("/d/\xff");
  std::string out = "kept";
  EXPECT_FALSE(write_mcp_setup_job_snapshot(bad, out).ok());
  EXPECT_EQ(out, "kept");
}

TEST(McpSetupJobSnapshot, FieldWriters) {
  JsonWriter writer(TextForm::kCompact);
  writer.begin_array();
  write_process_alive_field(writer, true);
  write_tool_count_field(writer, std::nullopt);
  write_tool_count_field(writer, 4294967295u);
  write_job_meta_field(writer, std::nullopt);
  write_job_meta_field(writer, Json{{"b", 1}, {"a", nullptr}});
  writer.end_array();
  auto text = std::move(writer).finish();
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, R"([true,null,4294967295,null,{"a":null,"b":1}])");
}

}  // namespace
}  // namespace quorvex::records::stored
