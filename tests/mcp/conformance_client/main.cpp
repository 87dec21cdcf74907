// The MCP client under test for the conformance suite's client scenarios
// (@modelcontextprotocol/conformance): the suite starts a scenario's server and runs
//   quorvex-mcp-conformance-client <server url>
// with MCP_CONFORMANCE_SCENARIO naming the scenario. The client connects over streamable HTTP,
// lists the tools and calls the scenario's tool, if it has one (add_numbers in "tools_call",
// test_reconnection, whose reply comes after the server closed the call's stream, in "sse-retry");
// it exits 0 when all of that worked.

#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>

#include "http/transfer_loop.h"
#include "mcp/mcp_session.h"
#include "runtime/runtime.h"

namespace {

using quorvex::Json;
using quorvex::Result;
namespace mcp = quorvex::mcp;
namespace runtime = quorvex::runtime;

// The tool a scenario's server offers to be called, with its arguments.
struct ScenarioCall {
  std::string tool;
  Json arguments;
};

std::optional<ScenarioCall> call_of(const std::string& scenario) {
  if (scenario == "tools_call") return ScenarioCall{"add_numbers", Json{{"a", 5}, {"b", 3}}};
  if (scenario == "sse-retry") return ScenarioCall{"test_reconnection", Json::object()};
  return std::nullopt;
}

runtime::Task<Result<std::string>> exercise(std::string url, std::string scenario, mcp::McpClientServices services) {
  // Named before it is awaited: GCC 12 destroys temporaries inside co_await twice.
  mcp::McpConnection connection = mcp::McpHttpConnection{url, {}};
  auto connecting = mcp::connect_mcp_session(mcp::current_version_offer(), connection, services);
  auto session = co_await std::move(connecting);
  if (!session.ok()) co_return quorvex::Err(session);
  auto listing = mcp::list_mcp_tools(*session, services.open_request_timeout);
  auto tools = co_await std::move(listing);
  if (!tools.ok()) {
    co_await (*session)->close();
    co_return quorvex::Err(tools);
  }
  std::string report = "tools: " + std::to_string(tools->size());
  if (std::optional<ScenarioCall> scenario_call = call_of(scenario)) {
    auto call = mcp::call_mcp_tool(*session, scenario_call->tool, scenario_call->arguments, std::chrono::seconds(20),
                                   std::nullopt);
    auto text = co_await std::move(call);
    if (!text.ok()) {
      co_await (*session)->close();
      co_return quorvex::Err(text);
    }
    report += "; " + scenario_call->tool + ": " + *text;
  }
  co_await (*session)->close();
  co_return report;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: quorvex-mcp-conformance-client <server url>\n");
    return 2;
  }
  const char* scenario = std::getenv("MCP_CONFORMANCE_SCENARIO");
  quorvex::http::TransferLoop loop;
  mcp::McpClientServices services;
  services.transfers = loop.client();
  services.open_request_timeout = std::chrono::seconds(20);
  std::promise<Result<std::string>> outcome;
  auto done = outcome.get_future();
  {
    runtime::Runtime tasks({.worker_threads = 2, .blocking_threads = 1});
    tasks.spawn([&outcome, url = std::string(argv[argc - 1]), scenario = std::string(scenario ? scenario : ""),
                 services]() -> runtime::Task<void> {
      auto run = exercise(url, scenario, services);
      outcome.set_value(co_await std::move(run));
    });
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      std::fprintf(stderr, "the client did not finish in time\n");
      return 1;
    }
  }
  auto result = done.get();
  if (!result.ok()) {
    std::fprintf(stderr, "%s\n", result.error().c_str());
    return 1;
  }
  std::printf("%s\n", result->c_str());
  return 0;
}
