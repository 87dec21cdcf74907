#include "testing/roduzazed_lite_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "testing/file_text.h"
#include "testing/host_turn_fixture.h"

namespace quorvex::testing {
namespace {

std::string forced_function(const Json& body) {
  if (!body.is_object() || !body.contains("tool_choice") || !body["tool_choice"].is_object()) return {};
  return body["tool_choice"].value("function", Json::object()).value("name", std::string());
}

bool offers_tool(const Json& body, const std::string& name) {
  if (!body.is_object() || !body.contains("tools") || !body["tools"].is_array()) return false;
  for (const Json& tool : body["tools"]) {
    if (tool.is_object() && tool.contains("function") && tool["function"].value("name", std::string()) == name)
      return true;
  }
  return false;
}

ReplyScript default_answer(LiteRole role, const ProviderRequest& request) {
  switch (role) {
    case LiteRole::intent:
      return intent_reply("The greeting works.", "Hand back when the greeting file exists.",
                          "What was built and where.");
    case LiteRole::proxy:
      return tool_reply("call_done", "mark_outcome_as_fully_delivered", Json{{"summary", "Delivered."}});
    case LiteRole::audit:
      return audit_reply("hand_back", "The receipt covers it.");
    case LiteRole::interject:
      return interject_reply("Noted.");
    case LiteRole::coding:
      return text_reply("Done.");
    case LiteRole::side:
      return side_reply(request, Json::object());
  }
  return text_reply("Done.");
}

}  // namespace

LiteRole lite_role(const ProviderRequest& request) {
  const std::string forced = forced_function(request.body);
  if (forced == "roduzazed_lite_intent") return LiteRole::intent;
  if (forced == "roduzazed_lite_handback") return LiteRole::audit;
  if (forced == "roduzazed_lite_interject") return LiteRole::interject;
  if (offers_tool(request.body, "mark_outcome_as_fully_delivered")) return LiteRole::proxy;
  if (is_mise_request(request)) return LiteRole::side;
  if (offers_tool(request.body, "files_make_edits") || offers_tool(request.body, "workspace_read_files"))
    return LiteRole::coding;
  return LiteRole::side;
}

ReplyScript forced_call_reply(const std::string& function, const Json& arguments) {
  Json message{{"role", "assistant"},
               {"content", nullptr},
               {"tool_calls", Json::array({{{"id", "call_lite"},
                                            {"type", "function"},
                                            {"function", {{"name", function}, {"arguments", arguments.dump()}}}}})}};
  return ReplyScript::json_reply(
      Json{{"id", "lite-reply"},
           {"model", "local/served"},
           {"choices", Json::array({{{"index", 0}, {"message", message}, {"finish_reason", "tool_calls"}}})},
           {"usage", {{"prompt_tokens", 40}, {"completion_tokens", 10}, {"total_tokens", 50}, {"cost", 0.5}}}});
}

ReplyScript intent_reply(const std::string& outcome, const std::string& trigger, const std::string& receipt) {
  return forced_call_reply("roduzazed_lite_intent", Json{{"outcome_intent", outcome},
                                                         {"handback_trigger", trigger},
                                                         {"receipt_must_contain", receipt}});
}

ReplyScript audit_reply(const std::string& verdict, const std::string& why, const Json& more) {
  Json audit{{"verdict", verdict}, {"why", why}, {"focus", ""}, {"gaps", ""}, {"wall", ""}};
  for (auto it = more.begin(); it != more.end(); ++it) audit[it.key()] = it.value();
  return forced_call_reply("roduzazed_lite_handback", audit);
}

ReplyScript interject_reply(const std::string& address_immediately, const std::string& why) {
  return forced_call_reply("roduzazed_lite_interject", Json{{"why", why},
                                                            {"process_change", ""},
                                                            {"added_knowledge", ""},
                                                            {"address_immediately", address_immediately}});
}

std::string receipt_path_in(const ProviderRequest& request) {
  const std::string marker = "path: _RoduzazedHandback/";
  if (!request.body.is_object() || !request.body.contains("messages")) return {};
  for (const Json& message : request.body["messages"]) {
    if (!message.contains("content")) continue;
    std::string content;
    if (message["content"].is_string()) {
      content = message["content"].get<std::string>();
    } else if (message["content"].is_array()) {
      for (const Json& part : message["content"]) content += part.value("text", std::string());
    }
    const std::size_t at = content.find(marker);
    if (at == std::string::npos) continue;
    const std::size_t start = at + std::string("path: ").size();
    return content.substr(start, content.find('\n', start) - start);
  }
  return {};
}

std::string last_user_text(const ProviderRequest& request) {
  std::string text;
  if (!request.body.is_object() || !request.body.contains("messages")) return text;
  for (const Json& message : request.body["messages"]) {
    if (message.value("role", std::string()) != "user" || !message.contains("content")) continue;
    if (message["content"].is_string()) {
      text = message["content"].get<std::string>();
    } else if (message["content"].is_array()) {
      text.clear();
      for (const Json& part : message["content"]) text += part.value("text", std::string());
    }
  }
  return text;
}

LiteScripts::LiteScripts() {
  for (LiteRole role : {LiteRole::intent, LiteRole::proxy, LiteRole::audit, LiteRole::interject, LiteRole::coding,
                        LiteRole::side}) {
    lanes_[role];
  }
}

void LiteScripts::queue(LiteRole role, ReplyScript script) {
  std::lock_guard lock(mutex_);
  lanes_[role].queue.push_back(std::move(script));
}

void LiteScripts::choose(LiteRole role, std::function<ReplyScript(const ProviderRequest&)> answer) {
  std::lock_guard lock(mutex_);
  lanes_[role].answer = std::move(answer);
}

ReplyScript LiteScripts::reply(const ProviderRequest& request) {
  const LiteRole role = lite_role(request);
  std::function<ReplyScript(const ProviderRequest&)> answer;
  std::optional<ReplyScript> queued;
  {
    std::lock_guard lock(mutex_);
    Lane& lane = lanes_[role];
    lane.seen.push_back(request);
    if (lane.answer) {
      answer = lane.answer;
    } else if (!lane.queue.empty()) {
      queued = std::move(lane.queue.front());
      lane.queue.pop_front();
    }
  }
  arrived_.notify_all();
  if (answer) return answer(request);
  if (queued) return std::move(*queued);
  return default_answer(role, request);
}

std::vector<ProviderRequest> LiteScripts::requests(LiteRole role) const {
  std::lock_guard lock(mutex_);
  return lanes_.at(role).seen;
}

std::size_t LiteScripts::count(LiteRole role) const {
  std::lock_guard lock(mutex_);
  return lanes_.at(role).seen.size();
}

bool LiteScripts::wait_for(LiteRole role, std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, limit, [&] { return lanes_.at(role).seen.size() >= count; });
}

RoduzazedLiteTest::RoduzazedLiteTest() {
  provider_.set_chooser([this](const ProviderRequest& request) { return lite_.reply(request); });
}

Json RoduzazedLiteTest::lite_start_request(const std::string& trigger, const std::string& thread) const {
  return Json{{"request",
               {{"threadId", thread},
                {"triggerQuery", trigger},
                {"workspaceRoot", folder_},
                {"apiKey", kJobKey},
                {"model", kDriverModel},
                {"provider", "openai_compatible"},
                {"baseUrl", provider_.base_url()}}}};
}

Json RoduzazedLiteTest::interject_request(const std::string& job_id, const std::string& text, bool now) const {
  return Json{{"request",
               {{"jobId", job_id},
                {"text", text},
                {"now", now},
                {"apiKey", kJobKey},
                {"model", kDriverModel},
                {"provider", "openai_compatible"},
                {"baseUrl", provider_.base_url()}}}};
}

std::optional<Json> RoduzazedLiteTest::call_lite_start(const Json& request) {
  return host().call("vantor_roduzazed_lite_start", request);
}

std::string RoduzazedLiteTest::start_lite(const std::string& trigger, const std::string& thread) {
  const std::optional<Json> answer = call_lite_start(lite_start_request(trigger, thread));
  const Json value = answer_value(answer);
  const std::string id = value.is_object() ? value.value("jobId", std::string()) : std::string();
  EXPECT_FALSE(id.empty()) << answer_error(answer);
  return id;
}

std::optional<Json> RoduzazedLiteTest::interject(const std::string& job_id, const std::string& text, bool now) {
  return host().call("vantor_roduzazed_lite_interject", interject_request(job_id, text, now));
}

Json RoduzazedLiteTest::wait_lite_finished(const std::string& job_id, const std::string& status) {
  std::optional<Json> finished = next_event(kLiteFinishedEvent, [&](const Json& payload) {
    return payload.value("jobId", std::string()) == job_id &&
           (status.empty() || payload.value("status", std::string()) == status);
  });
  if (!finished) {
    ADD_FAILURE() << "no Lite finish of job " << job_id << " (" << status << "); stderr:\n" << host().stderr_text();
    return Json();
  }
  return *finished;
}

std::function<ReplyScript(const ProviderRequest&)> RoduzazedLiteTest::write_receipt_then(const std::string& reply,
                                                                                          const std::string& text) {
  return [this, reply, text](const ProviderRequest&) {
    const std::vector<ProviderRequest> proxies = lite_.requests(LiteRole::proxy);
    const std::string path = proxies.empty() ? std::string() : receipt_path_in(proxies.back());
    if (!path.empty()) write_text(std::filesystem::path(folder_) / path, text);
    return text_reply(reply);
  };
}

}  // namespace quorvex::testing
