#pragma once
// The research side calls' test set-up: a scripted provider on 127.0.0.1, the transfer loop and
// runtime the calls run on, and the research call's token and ledger.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "agent/research/side_call/research_side_call.h"
#include "http/transfer_loop.h"
#include "llm/llm_task_runner.h"
#include "runtime/runtime.h"
#include "testing/local_llm_provider.h"

namespace quorvex::tools {

// A one-shot reply whose first tool call carries these arguments.
inline Json forced_tool_reply(
    std::string_view name, std::string_view arguments,
    const Json& usage = Json{{"prompt_tokens", 30}, {"completion_tokens", 5}, {"total_tokens", 35}, {"cost", 0.25}}) {
  Json message = {
      {"role", "assistant"},
      {"content", nullptr},
      {"tool_calls",
       Json::array({{{"id", "call_1"},
                     {"type", "function"},
                     {"function", {{"name", std::string(name)}, {"arguments", std::string(arguments)}}}}})}};
  return Json{{"id", "r1"},
              {"model", "vendor/served"},
              {"choices", Json::array({{{"index", 0}, {"message", message}, {"finish_reason", "tool_calls"}}})},
              {"usage", usage}};
}

class ResearchSideCallTest : public ::testing::Test {
 protected:
  ResearchSideCalls calls(std::string model = "vendor/model") {
    ResearchSideCalls calls;
    calls.context = tools::ToolCallContext{"key-1", std::move(model), "thread-1", provider_.base_url()};
    calls.provider.transfers = loop_.client();
    calls.provider.referer = "https://quorvex.test";
    calls.cancel = cancel_;
    calls.ledger = &ledger_;
    calls.retry.pause = std::chrono::milliseconds(1);
    return calls;
  }

  template <class T>
  std::optional<T> run(std::function<runtime::Task<T>()> make) {
    return llm::test_support::run_llm_task<T>(runtime_, std::move(make));
  }

  testing::LocalLlmProvider provider_;
  http::TransferLoop loop_;
  runtime::CancellationToken cancel_;
  tools::SideCallLedger ledger_;
  runtime::Runtime runtime_{runtime::RuntimeOptions{2, 4}};
};

}  // namespace quorvex::tools
