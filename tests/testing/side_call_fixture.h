#pragma once
// A tool round's side-call context for tests: its side calls go to a local provider through a
// transfer loop of the fixture's own, its ledger is kept, and every trace its sink shows the window
// is kept too.
//
//   LocalLlmProvider provider;
//   SideCallFixture side;
//   tools::SideCallContext context = side.context(provider.chat_url());
//   ... run a check ...
//   EXPECT_EQ(side.shown().size(), 1u);

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "http/transfer_loop.h"
#include "support/json.h"
#include "agent/side_call_context/side_call_context.h"
#include "records/record_json.h"

namespace quorvex::testing {

class SideCallFixture {
 public:
  // A live context on the endpoint (a chat-completions URL), or an inert one for a blank model.
  tools::SideCallContext context(const std::string& endpoint, const std::string& model = "side/model") {
    tools::SideCallContext side;
    side.api_key = "side-key";
    side.model = model;
    side.endpoint = endpoint;
    side.thread_id = "chat-1";
    side.turn_id = "turn-1";
    side.cancel = cancel;
    side.ledger = ledger;
    side.trace_sink = [shown = shown_](const llm::SideCallTrace& trace) {
      std::lock_guard lock(shown->mutex);
      shown->traces.push_back(records::to_json_value(trace));
    };
    side.provider.transfers = loop_.client();
    side.provider.referer = "https://quorvex.test";
    return side;
  }

  // What the fixture's transfer loop did lately (transfer_journal.h): printed by a test whose side
  // call never ended, its last steps name where the call stopped.
  std::string loop_journal() const { return loop_.journal(); }

  // The traces the sink showed, in order.
  std::vector<Json> shown() const {
    std::lock_guard lock(shown_->mutex);
    return shown_->traces;
  }

  runtime::CancellationToken cancel;
  std::shared_ptr<tools::SideCallLedger> ledger = std::make_shared<tools::SideCallLedger>();

 private:
  struct Shown {
    std::mutex mutex;
    std::vector<Json> traces;
  };
  ::quorvex::http::TransferLoop loop_;
  std::shared_ptr<Shown> shown_ = std::make_shared<Shown>();
};

// A one-shot reply whose first choice calls the forced function with these arguments.
inline Json forced_tool_reply(const std::string& function, const std::string& arguments,
                              const Json& usage = Json{{"prompt_tokens", 30},
                                                       {"completion_tokens", 5},
                                                       {"total_tokens", 35},
                                                       {"cost", 0.25}}) {
  Json message = {
      {"role", "assistant"},
      {"content", nullptr},
      {"tool_calls", Json::array({{{"id", "call_side"},
                                   {"type", "function"},
                                   {"function", {{"name", function}, {"arguments", arguments}}}}})}};
  return Json{
      {"id", "side-reply"},
      {"model", "vendor/served"},
      {"choices", Json::array({{{"index", 0}, {"message", message}, {"finish_reason", "tool_calls"}}})},
      {"usage", usage}};
}

}  // namespace quorvex::testing
