#include "records/stored/mcp_setup_results.h"

#include <gtest/gtest.h>

namespace quorvex::records::stored {
namespace {

TEST(McpSetupResults, TheRunResultWritesEveryKeyInOrder) {
  McpSetupRunResult failed;
  failed.phase = "failed";
  failed.job_id = "j1";
  failed.job_dir = "/d/j1";
  failed.tool_count = 0;
  failed.error = "no blueprint";
  EXPECT_EQ(write_mcp_setup_run_result(failed).value(),
            R"({"phase":"failed","jobId":"j1","jobDir":"/d/j1","serverPath":null,"mcpDir":null,"authEnvKey":null,)"
            R"("authType":null,"toolCount":0,"blueprintId":null,"blueprintName":null,"error":"no blueprint",)"
            R"("meta":null})");

  McpSetupRunResult ready{"ready",     "j2",      "/d/j2",      "/d/j2/mcp/server.js",
                          "/d/j2/mcp", "API_KEY", "bearer",     12,
                          "bp",        "Weather", std::nullopt, Json{{"z", 1}, {"a", {1, 2}}}};
  EXPECT_EQ(write_mcp_setup_run_result(ready).value(),
            R"({"phase":"ready","jobId":"j2","jobDir":"/d/j2","serverPath":"/d/j2/mcp/server.js","mcpDir":"/d/j2/mcp",)"
            R"("authEnvKey":"API_KEY","authType":"bearer","toolCount":12,"blueprintId":"bp","blueprintName":"Weather",)"
            R"("error":null,"meta":{"a":[1,2],"z":1}})");
}

TEST(McpSetupResults, TheStartResultWritesItsNameOrNull) {
  EXPECT_EQ(write_mcp_setup_start_result(McpSetupStartResult{"j1", "/d/j1", "queued", std::nullopt}).value(),
            R"({"jobId":"j1","jobDir":"/d/j1","phase":"queued","name":null})");
  EXPECT_EQ(write_mcp_setup_start_result(McpSetupStartResult{"j1", "/d/j1", "queued", "Weather"}).value(),
            R"({"jobId":"j1","jobDir":"/d/j1","phase":"queued","name":"Weather"})");
}

}  // namespace
}  // namespace quorvex::records::stored
