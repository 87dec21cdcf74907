#include "chat_terminal_command.h"

#include <string>
#include <utility>

#include "commands/core/agent_tool_host_of.h"
#include "support/result.h"
#include "terminal/terminal_event_emitters.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::test_host {

namespace {

std::string text_arg(const Json& args, const char* key) {
  auto found = args.find(key);
  return found != args.end() && found->is_string() ? found->get<std::string>() : std::string();
}

runtime::Task<void> start_session(shell::App& app, shell::InvokeCall call) {
  const Json args = std::holds_alternative<Json>(call.args) ? std::get<Json>(call.args) : Json::object();
  tools::AgentToolHost host = commands::agent_tool_host(app);
  auto job = [lanes = host.lanes, terminals = host.terminals, events = host.events, label = call.window_label,
              chat = text_arg(args, "threadId"), command = text_arg(args, "command"),
              origin = text_arg(args, "origin")]() -> Result<Json> {
    if (!lanes || !terminals) return Err(std::string("the app keeps no chat lanes or terminal hosts"));
    auto folder = workspace::bound_main_folder(*lanes, chat);
    if (!folder.ok()) return Err(folder.error());
    terminal::TerminalLaunchOptions options;
    options.chat_id = chat;
    options.use_pty = true;
    options.stdin_open = true;
    if (origin == "app") options.origin = terminal::SessionOrigin::app;
    auto started = terminals->host_for(label)->start_terminal_session(
        command, *folder, options,
        terminal::emit_window_terminal_packet(events, label, std::string(terminal::kTerminalBoundaryEvent)),
        terminal::emit_window_terminal_packet(events, label, std::string(terminal::kTerminalCompletionEvent)));
    if (!started.ok()) return Err(started.error());
    return Json{{"sessionId", started->session_id}, {"initialStatus", started->status}};
  };
  auto started = co_await app.runtime().run_blocking(std::move(job));
  if (started.ok()) {
    call.responder.resolve_json_text(started->dump());
  } else {
    call.responder.reject_message(started.error());
  }
}

}  // namespace

bool take_chat_terminal_start(shell::App& app, shell::InvokeCall& call) {
  if (call.command != kStartChatTerminalCommand) return false;
  auto run = [&app, call = std::move(call)]() mutable { return start_session(app, std::move(call)); };
  app.call_tasks().spawn(std::move(run));
  return true;
}

}  // namespace quorvex::test_host
