#include "testing/scripted_chat.h"

#include <utility>

namespace quorvex::testing {

void ScriptedChatTest::SetUp() {
  HostTurnTest::SetUp();
  provider_.set_chooser([scripts = scripts_, guard = guard_, seen = seen_](const ProviderRequest& asked) {
    if (!asked.body.value("stream", false) || is_mise_request(asked))
      return ReplyScript::json_reply(ReplyScript::chat_completion_json("Chat"));
    std::function<void(const ProviderRequest&)> hook;
    {
      std::lock_guard lock(*guard);
      hook = *seen;
    }
    if (hook) hook(asked);
    std::lock_guard lock(*guard);
    if (scripts->empty()) return ReplyScript::http_error(500, R"({"error":{"message":"nothing scripted"}})");
    ReplyScript next = std::move(scripts->front());
    scripts->pop_front();
    return next;
  });
}

void ScriptedChatTest::script(ReplyScript reply) {
  std::lock_guard lock(*guard_);
  scripts_->push_back(std::move(reply));
}

void ScriptedChatTest::on_turn_request(std::function<void(const ProviderRequest&)> seen) {
  std::lock_guard lock(*guard_);
  *seen_ = std::move(seen);
}

void ScriptedChatTest::bind(const std::string& chat) {
  answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", chat}, {"folder", folder_}}}}));
  answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
}

std::optional<Json> ScriptedChatTest::approve_edits(const Json& request) {
  if (request.value("action", std::string()) == "host_turn_file_edit_approval")
    return Json{{"ok", true}, {"approved", true}};
  return std::nullopt;
}

}  // namespace quorvex::testing
