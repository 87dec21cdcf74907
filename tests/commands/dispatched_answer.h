#pragma once
// Dispatches a call as the invoke handler would and waits (bounded) for its answer: synchronous
// bodies run on the application's call lane, tasks on its runtime.

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "commands/dispatch_invoke.h"
#include "shell/invoke_call.h"

namespace quorvex::testing {}

// The shared helpers of quorvex::testing are reachable through this namespace too, so that
// `testing::` names them wherever this header is seen (a unity batch sees it in every later source).
namespace quorvex::commands::testing {
using namespace quorvex::testing;

inline std::optional<shell::Answer> dispatch_and_wait(shell::InvokeCall call) {
  auto answered = std::make_shared<std::promise<shell::Answer>>();
  auto answer = answered->get_future();
  call.responder = shell::Responder([answered](shell::Answer given) { answered->set_value(std::move(given)); });
  EXPECT_TRUE(dispatch_invoke(call)) << call.command;
  if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return std::nullopt;
  return answer.get();
}

}  // namespace quorvex::commands::testing
