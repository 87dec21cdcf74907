#pragma once
// A window turn through the headless test host against the scripted provider on 127.0.0.1: the
// chat bound to a real project folder, the start command as the window sends it, the turn's events
// up to its seal, the window's answers to its requests, and the thread it leaves in the brain store.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/json.h"
#include "testing/host_test.h"
#include "testing/local_llm_provider.h"

namespace quorvex::testing {

inline constexpr const char* kFeedEvent = "vantor://host-turn-feed";
inline constexpr const char* kNotifyEvent = "vantor://host-turn-notify";
inline constexpr const char* kRequestEvent = "vantor://host-turn-request";
inline constexpr const char* kTurnKey = "sk-turn-secret-0123456789";

// One turn's events, in order, up to and with its seal.
struct TurnEvents {
  std::vector<Json> lines;  // {event, payload, target}
  Json seal = Json::object();  // the body of "seal_host_turn"; empty when none came

  // The feed deltas' kinds, in order.
  std::vector<std::string> feed_kinds() const;
  // The feed deltas of one kind.
  std::vector<Json> feed(const std::string& kind) const;
  // The notify actions, in order.
  std::vector<std::string> notify_actions() const;
};

class HostTurnTest : public HostTest {
 protected:
  HostTurnTest();
  // The data home and the project folder made in `base` (HostTest).
  explicit HostTurnTest(const std::filesystem::path& base);
  // The host runs with OpenRouter's address on the local provider, with `stall_limit_ms_` (when
  // set) as the longest silence of a streamed reply, and with `reply_limit_bytes_` and
  // `reply_limit_ms_` (when set) as the most text and the longest run of one streamed reply.
  TestHostOptions host_options() const override;

  // A new host on the same data home; its events are read from the start.
  TestHostProcess& start_host_again() override;

  // The settings of a turn on the local provider.
  Json llm_settings() const;
  // The window's start request for the chat, in the project folder.
  Json start_request(const std::string& chat, const std::string& text) const;
  // Starts the turn; the start command's answer.
  Json start(const std::string& chat, const std::string& text);
  Json start(const Json& request);
  // The events up to the seal; each host-turn request is answered by `answer` (its payload in, the
  // reply out; none: not answered).
  TurnEvents until_seal(const std::function<std::optional<Json>(const Json& request)>& answer = {});
  // The chat requests the provider got from the turns themselves (the mise-en-place side calls left out).
  std::vector<ProviderRequest> turn_requests() const;
  // The stored thread with its turns.
  Json stored_thread(const std::string& chat);
  // A file of the project folder.
  std::string read_project_file(const std::string& relative) const;
  void write_project_file(const std::string& relative, const std::string& text) const;

  LocalLlmProvider provider_;
  std::string folder_;
  std::size_t events_seen_ = 0;  // the host's event lines read by until_seal so far
  std::optional<int> stall_limit_ms_;
  std::optional<std::size_t> reply_limit_bytes_;
  std::optional<int> reply_limit_ms_;
};

// The live browser section a request carries (the system message under the browser tools'
// header); empty when it carries none.
std::string live_browser_section(const Json& request_body);

// What a request's tool message answering the call says; kNoToolMessage when the request has none.
inline constexpr const char* kNoToolMessage = "<none>";
std::string tool_message(const Json& request_body, const std::string& call_id);

// A streamed reply that says the text.
ReplyScript text_reply(const std::string& text);
// One tool call of a scripted reply.
struct ScriptedCall {
  std::string id;
  std::string name;
  Json arguments;
};
// A streamed reply with these tool calls (each one's arguments in two pieces) after the text.
ReplyScript tool_calls_reply(const std::vector<ScriptedCall>& calls, const std::string& text = "");
// A streamed reply with one tool call (its arguments in two pieces) and, when given, text before it.
ReplyScript tool_reply(const std::string& id, const std::string& name, const Json& arguments,
                                         const std::string& text = "");

// Whether the request is the turn's mise-en-place side call (a first message of 100 characters or
// more makes one before the turn's own first request).
bool is_mise_request(const ProviderRequest& request);

}  // namespace quorvex::testing
