#pragma once
// Calls one command of a plugin the way the shell does and waits (bounded)
// for its answer.

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "shell/plugin.h"
#include "support/json.h"

namespace quorvex::plugins::test {

struct CallOutcome {
  bool answered = false;
  bool ok = false;
  Json value;  // the answer, or the error value

  std::string error() const { return value.is_string() ? value.get<std::string>() : value.dump(); }
};

inline CallOutcome call_plugin(shell::Plugin& plugin, std::string_view command, Json args = Json::object(),
                               shell::App* app = nullptr,
                               std::chrono::milliseconds wait = std::chrono::seconds(20)) {
  auto answer = std::make_shared<std::promise<shell::Answer>>();
  auto future = answer->get_future();
  shell::InvokeCall call;
  call.command = "plugin:" + std::string(plugin.name()) + "|" + std::string(command);
  call.args = std::move(args);
  call.window_label = "main";
  call.app = app;
  call.responder = shell::Responder([answer](shell::Answer a) { answer->set_value(std::move(a)); });
  plugin.invoke(command, call);
  CallOutcome outcome;
  if (future.wait_for(wait) != std::future_status::ready) return outcome;
  const shell::Answer received = future.get();
  outcome.answered = true;
  outcome.ok = received.ok;
  outcome.value = Json::parse(received.json_text);
  return outcome;
}

}  // namespace quorvex::plugins::test
