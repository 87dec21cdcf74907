#include "testing/host_turn_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorvex::testing {

std::vector<std::string> TurnEvents::feed_kinds() const {
  std::vector<std::string> kinds;
  for (const Json& line : lines) {
    if (line["event"] == kFeedEvent) kinds.push_back(line["payload"]["delta"].value("kind", std::string()));
  }
  return kinds;
}

std::vector<Json> TurnEvents::feed(const std::string& kind) const {
  std::vector<Json> out;
  for (const Json& line : lines) {
    if (line["event"] == kFeedEvent && line["payload"]["delta"].value("kind", std::string()) == kind)
      out.push_back(line["payload"]);
  }
  return out;
}

std::vector<std::string> TurnEvents::notify_actions() const {
  std::vector<std::string> actions;
  for (const Json& line : lines) {
    if (line["event"] == kNotifyEvent) actions.push_back(line["payload"].value("action", std::string()));
  }
  return actions;
}

HostTurnTest::HostTurnTest() : folder_(project_folder("shop")) {}

HostTurnTest::HostTurnTest(const std::filesystem::path& base) : HostTest(base), folder_(project_folder("shop")) {}

TestHostOptions HostTurnTest::host_options() const {
  TestHostOptions options = HostTest::host_options();
  options.env["QUORVEX_OPENROUTER_URL"] = provider_.openrouter_chat_url();
  if (stall_limit_ms_) options.env["QUORVEX_PROVIDER_STALL_MS"] = std::to_string(*stall_limit_ms_);
  if (reply_limit_bytes_) options.env["QUORVEX_PROVIDER_REPLY_LIMIT_BYTES"] = std::to_string(*reply_limit_bytes_);
  if (reply_limit_ms_) options.env["QUORVEX_PROVIDER_REPLY_LIMIT_MS"] = std::to_string(*reply_limit_ms_);
  return options;
}

TestHostProcess& HostTurnTest::start_host_again() {
  events_seen_ = 0;
  return HostTest::start_host_again();
}

Json HostTurnTest::llm_settings() const {
  return Json{{"provider", "openai_compatible"},
              {"model", "local/coder"},
              {"apiKey", kTurnKey},
              {"endpoint", provider_.base_url()}};
}

Json HostTurnTest::start_request(const std::string& chat, const std::string& text) const {
  return Json{{"request",
               {{"threadId", chat}, {"text", text}, {"workspaceRoot", folder_}, {"llm", llm_settings()}}}};
}

Json HostTurnTest::start(const std::string& chat, const std::string& text) {
  return start(start_request(chat, text));
}

Json HostTurnTest::start(const Json& request) {
  auto answer = host().call("vantor_host_chat_turn_start", request);
  EXPECT_TRUE(answer && (*answer)["ok"] == true) << (answer ? answer->dump() : "no answer");
  return answer ? (*answer)["value"] : Json();
}

TurnEvents HostTurnTest::until_seal(const std::function<std::optional<Json>(const Json& request)>& answer) {
  TurnEvents events;
  for (std::size_t index = events_seen_;; ++index) {
    std::optional<Json> line = host().event_at(index);
    if (!line) break;
    events_seen_ = index + 1;
    events.lines.push_back(*line);
    if ((*line)["event"] == kRequestEvent && answer) {
      if (auto reply = answer((*line)["payload"])) {
        const Json id = (*line)["payload"].value("requestId", Json());
        host().send_call("vantor_host_turn_reply", {{"request", {{"requestId", id}, {"payload", *reply}}}});
      }
    }
    if ((*line)["event"] == kNotifyEvent && (*line)["payload"].value("action", std::string()) == "seal_host_turn") {
      events.seal = (*line)["payload"]["body"];
      return events;
    }
  }
  ADD_FAILURE() << "the turn was not sealed; the host wrote:\n" << host().stderr_text();
  return events;
}

std::vector<ProviderRequest> HostTurnTest::turn_requests() const {
  std::vector<ProviderRequest> out;
  for (ProviderRequest& request : provider_.chat_requests())
    if (!is_mise_request(request)) out.push_back(std::move(request));
  return out;
}

Json HostTurnTest::stored_thread(const std::string& chat) {
  auto answer = host().call("vantor_desktop_brain_load_thread", Json{{"threadId", chat}});
  EXPECT_TRUE(answer && (*answer)["ok"] == true) << (answer ? answer->dump() : "no answer");
  return answer ? (*answer)["value"] : Json();
}

std::string HostTurnTest::read_project_file(const std::string& relative) const {
  std::ifstream in(std::filesystem::path(folder_) / relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void HostTurnTest::write_project_file(const std::string& relative, const std::string& text) const {
  const std::filesystem::path path = std::filesystem::path(folder_) / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string live_browser_section(const Json& request_body) {
  for (const Json& message : request_body.value("messages", Json::array())) {
    if (message.value("role", std::string()) != "system" || !message["content"].is_string()) continue;
    const std::string content = message["content"].get<std::string>();
    if (content.find("BROWSER TOOLS: LIVE VIA CDP") != std::string::npos) return content;
  }
  return "";
}

std::string tool_message(const Json& request_body, const std::string& call_id) {
  for (const Json& message : request_body.value("messages", Json::array())) {
    if (message.value("role", std::string()) == "tool" && message.value("tool_call_id", std::string()) == call_id)
      return message.value("content", std::string());
  }
  return kNoToolMessage;
}

ReplyScript text_reply(const std::string& text) {
  const std::size_t half = text.size() / 2;
  return ReplyScript()
      .text(text.substr(0, half))
      .text(text.substr(half))
      .finish("stop")
      .usage({{"prompt_tokens", 100}, {"completion_tokens", 20}, {"total_tokens", 120}})
      .done();
}

ReplyScript tool_reply(const std::string& id, const std::string& name, const Json& arguments, const std::string& text) {
  return tool_calls_reply({{id, name, arguments}}, text);
}

ReplyScript tool_calls_reply(const std::vector<ScriptedCall>& calls, const std::string& text) {
  ReplyScript script;
  if (!text.empty()) script.text(text);
  std::uint32_t index = 0;
  for (const ScriptedCall& call : calls) {
    const std::string args = call.arguments.dump();
    const std::size_t half = args.size() / 2;
    script.tool_call(index, call.id, call.name, args.substr(0, half)).tool_call(index, "", "", args.substr(half));
    ++index;
  }
  return script.finish("tool_calls")
      .usage({{"prompt_tokens", 200}, {"completion_tokens", 30}, {"total_tokens", 230}})
      .done();
}

bool is_mise_request(const ProviderRequest& request) {
  return request.body.is_object() && request.body.contains("tool_choice") && request.body["tool_choice"].is_object() &&
         request.body["tool_choice"]["function"].value("name", "") == "agent_mise_en_place";
}

}  // namespace quorvex::testing
